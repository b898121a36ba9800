/*
 * Moves items into the user's freedesktop trash, then lists, measures and empties the trash
 * folders. moveToTrashNative cleans the path and lets trashFolderFor choose the home trash or the
 * trash of the item's volume. It then claims a free name by creating the info file exclusively,
 * writes the info, and renames the item into files/ under that name. Listing starts at
 * trashFolders, which yields each usable folder once. trashEntries reads each folder's
 * "directorysizes" cache, has entriesOf build the entries from info/ and then files/, drops cache
 * lines of folders that have left, and writes the cache back only when it changed. emptyTrash
 * removes each entry through removeTrashEntry and then writes an empty cache.
 */
#include "Trash.h"

#include "FileStatus.h"

#include "DirReader.h"
#include "FileCopy.h"
#include "UserDirs.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

constexpr mode_t kPrivateFolder = 0700;

// Wraps a reason in the translatable message that names the item by displayName; every error
// return of trashFolderFor and moveToTrashNative goes through it.
QString failure(const QByteArray &path, const QString &reason)
{
    return platformWord("CorbeilleImpossible", "Impossible de mettre «\u00a0%1\u00a0» à la corbeille\u00a0: %2")
        .arg(displayName(path), reason);
}

// A folder that exists after the call, created with 'mode' when missing; false with errno
// when 'path' is something else or cannot be made.
bool ensureFolder(const QByteArray &path, mode_t mode)
{
    // mkdir is tried first, so the common case needs no separate existence check; only EEXIST goes
    // on to inspect what is already there.
    if (::mkdir(path.constData(), mode) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    NodeStat st;
    if (!statPath(path, st))
        return false;
    // Anything but a folder is refused with ENOTDIR, so a caller's errorText(errno) gives a
    // meaningful reason.
    if (!st.isFolder()) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The owner's own folder: a real directory (no link) owned by this user.
bool isOwnFolder(const QByteArray &path)
{
    NodeStat st;
    // The owner check keeps a folder planted by another user at .Trash/$uid or .Trash-$uid from
    // being used or listed.
    return statPath(path, st) && st.isFolder() && st.uid == ::getuid();
}

QByteArray uidText()
{
    // The uid as decimal text, the suffix of both per-user trash names.
    return QByteArray::number(uint(::getuid()));
}

// "/a/b/../c/" → "/a/c" without resolving links: the item named is the one trashed.
QByteArray absoluteClean(const QByteArray &path)
{
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        char cwd[PATH_MAX];
        // When getcwd fails the result is empty, which trashFolderFor reports as ENOENT.
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        absolute = joinPath(QByteArray(cwd), path);
    }
    QList<QByteArray> parts;
    for (const QByteArray &part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // Cleaning is purely textual, so "link/.." yields the folder holding the link and not the
        // parent of its target; ".." at the root is dropped, so "/../a" becomes "/a".
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QByteArray clean;
    for (const QByteArray &part : parts)
        clean.append('/').append(part);
    // A path whose parts all cancel out, such as "/a/..", becomes "/", which moveToTrashNative
    // refuses.
    return clean.isEmpty() ? QByteArrayLiteral("/") : clean;
}

// The mount point holding 'folder': the highest ancestor on the same device.
QByteArray topDirOf(const QByteArray &folder)
{
    char resolved[PATH_MAX];
    // The folder is resolved first so that the climb follows the real location of the volume.
    if (!::realpath(folder.constData(), resolved))
        return {};
    QByteArray current(resolved);
    NodeStat st;
    if (!statFollow(current, st))
        return {};
    const std::uint64_t device = st.device;
    // Climbs one parent at a time and stops at "/" or at the first ancestor on another device.
    // Example: if /media/usb/docs and /media/usb share a device but /media does not, the result is
    // /media/usb.
    while (current != "/") {
        const QByteArray up = splitPath(current).parent;
        if (!statFollow(up, st) || st.device != device)
            break;
        current = up;
    }
    return current;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a real sticky folder, else $topdir/.Trash-$uid.
QByteArray topDirTrash(const QByteArray &topDir, bool create, int *error)
{
    const QByteArray shared = joinPath(topDir, ".Trash");
    NodeStat st;
    // The shared .Trash is used only with the sticky bit, under which only an entry's owner may
    // delete or rename it. If this check fails, or the uid subfolder is not the user's own, the
    // code falls back to .Trash-$uid.
    if (statPath(shared, st) && st.isFolder() && (st.mode & S_ISVTX)) {
        const QByteArray mine = joinPath(shared, uidText());
        // Without 'create' the subfolder is only checked, never made.
        if ((create ? ensureFolder(mine, kPrivateFolder) : true) && isOwnFolder(mine))
            return mine;
    }
    const QByteArray own = joinPath(topDir, ".Trash-" + uidText());
    if (create && !ensureFolder(own, kPrivateFolder)) {
        *error = errno;
        return {};
    }
    if (!isOwnFolder(own)) {
        *error = create ? EPERM : ENOENT;
        return {};
    }
    return own;
}

QByteArray homeTrashCreated(int *error)
{
    const QByteArray data = nativePath(dataHome());
    // QDir gives no errno, so a failure is reported as EACCES. Only the Trash folder itself, and
    // not the data home above it, gets the private mode.
    if (!QDir().mkpath(dataHome())) {
        *error = EACCES;
        return {};
    }
    const QByteArray trash = joinPath(data, "Trash");
    if (!ensureFolder(trash, kPrivateFolder)) {
        *error = errno;
        return {};
    }
    return trash;
}

// Creates info/<name>.trashinfo with O_EXCL under a name free in both info/ and files/.
// Returns the name chosen and the open descriptor of the info file.
QByteArray reserveName(int infoFd, int filesFd, const QByteArray &wanted, Fd &infoFile, int *error)
{
    // Room for ".trashinfo" and a counter within NAME_MAX.
    QByteArray base = wanted.left(NAME_MAX - 10 - 8);
    // Names tried are base, base.2, base.3 and so on up to 99999. A name is skipped when files/
    // already holds it, including content left without an info file, or when O_EXCL finds its info
    // file already there. Because the O_EXCL creation claims the name, two programs trashing at
    // once cannot both get it. Example: with "a.txt" taken, "a.txt.2" is chosen.
    for (int n = 1; n < 100000; ++n) {
        const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
        NodeStat st;
        if (statAt(filesFd, name.constData(), st))
            continue;
        const QByteArray info = name + ".trashinfo";
        // O_NOFOLLOW keeps a link placed in info/ from being written through.
        infoFile.reset(::openat(infoFd, info.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (infoFile.isValid())
            return name;
        if (errno != EEXIST) {
            *error = errno;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

// Renames without ever replacing an existing item. File systems without RENAME_NOREPLACE
// fall back to a check then a plain rename, which is safe here as files/ is our own.
int renameNoReplace(const QByteArray &from, int toDir, const QByteArray &toName)
{
    // With RENAME_NOREPLACE the kernel fails with EEXIST instead of overwriting. EINVAL or ENOSYS
    // mean the flag or the call is not supported, and only those reach the fallback; any other
    // error is returned as it is.
    if (::renameat2(AT_FDCWD, from.constData(), toDir, toName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::fstatat(toDir, toName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(AT_FDCWD, from.constData(), toDir, toName.constData()) == 0 ? 0 : errno;
}

QByteArray topDirOfTrash(const QByteArray &trash)
{
    // Example: /mnt/.Trash/1000 has the parent /mnt/.Trash named ".Trash", so the top is /mnt; for
    // /mnt/.Trash-1000 the top is simply the parent /mnt.
    const QByteArray parent = splitPath(trash).parent;
    const SplitPath up = splitPath(parent);
    return up.name == ".Trash" ? up.parent : parent;
}

} // namespace

QByteArray homeTrashFolder()
{
    // Only computes the path; homeTrashCreated is what makes it.
    return joinPath(nativePath(dataHome()), "Trash");
}

QByteArray trashFolderFor(const QByteArray &path, QString *error)
{
    int err = 0;
    // Every later device and prefix test works on this cleaned absolute form.
    const QByteArray item = absoluteClean(path);
    NodeStat itemStat;
    if (item.isEmpty() || !statPath(item, itemStat)) {
        if (error)
            *error = failure(path, errorText(item.isEmpty() ? ENOENT : errno));
        return {};
    }
    QByteArray trash;
    NodeStat dataStat;
    // The home trash is created on each call, even when the item ends up in a volume trash; its
    // errno may be replaced by topDirTrash's.
    const QByteArray home = homeTrashCreated(&err);
    // Matching devices mean that a rename into the home trash stays within one file system.
    if (!home.isEmpty() && statFollow(home, dataStat) && dataStat.device == itemStat.device) {
        trash = home;
    } else {
        // The volume is found from the item's parent, so a link is placed by where it stands and
        // not by where it points, since realpath would follow the item itself.
        const QByteArray top = topDirOf(splitPath(item).parent);
        if (!top.isEmpty())
            trash = topDirTrash(top, true, &err);
    }
    if (trash.isEmpty()) {
        if (error)
            *error = failure(path, platformWord("AucuneCorbeille", "aucune corbeille utilisable sur ce volume (%1)")
                                       .arg(errorText(err ? err : ENOENT)));
        return {};
    }
    // files/ and info/ are ensured even in an existing trash, so the opens in moveToTrashNative
    // and the listing find them.
    if (!ensureFolder(joinPath(trash, "files"), kPrivateFolder)
        || !ensureFolder(joinPath(trash, "info"), kPrivateFolder)) {
        if (error)
            *error = failure(path, errorText(errno));
        return {};
    }
    return trash;
}

QString moveToTrash(const QString &path)
{
    return moveToTrashNative(nativePath(path));
}

QString moveToTrashNative(const QByteArray &path)
{
    const QByteArray item = absoluteClean(path);
    // An empty path, or one that cleans to the root, is refused with EINVAL.
    if (path.isEmpty() || item == "/")
        return failure(path, errorText(EINVAL));
    QString error;
    const QByteArray trash = trashFolderFor(item, &error);
    if (trash.isEmpty())
        return error;
    // Refuses the trash itself and any ancestor of it; trashing the data home, for instance, would
    // move the trash into itself.
    if (item == trash || trash.startsWith(item + '/'))
        return failure(path, platformWord("CorbeilleDansCorbeille", "la corbeille ne peut pas aller dans la corbeille"));

    // Both folders are opened once; name reservation and the final rename work relative to these
    // descriptors.
    Fd filesDir(openDirAt(AT_FDCWD, joinPath(trash, "files").constData()));
    Fd infoDir(openDirAt(AT_FDCWD, joinPath(trash, "info").constData()));
    if (!filesDir.isValid() || !infoDir.isValid())
        return failure(path, errorText(errno));

    int err = 0;
    Fd infoFile;
    const QByteArray name = reserveName(infoDir.get(), filesDir.get(), splitPath(item).name, infoFile, &err);
    if (name.isEmpty())
        return failure(path, errorText(err));
    const QByteArray infoName = name + ".trashinfo";

    const bool home = trash == homeTrashFolder();
    QByteArray recorded = item;
    // A volume trash records the path relative to its top folder, which entriesOf joins back onto
    // the current top. Example: top /media/usb and item /media/usb/a b give Path=a%20b. The home
    // trash, or a top of "/", keeps the path absolute.
    if (!home) {
        const QByteArray top = topDirOfTrash(trash);
        if (top != "/" && item.startsWith(top + '/'))
            recorded = item.mid(top.size() + 1);
    }
    // Percent-encoding leaves '/' as it is; the date is local time with no zone.
    const QByteArray content = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/")
                               + "\nDeletionDate="
                               + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                               + '\n';
    // close is checked because write errors can surface there; release hands it the descriptor so
    // the Fd does not close it again. On failure the reserved info file is removed.
    if (writeAll(infoFile.get(), content.constData(), content.size()) != 0 || ::close(infoFile.release()) != 0) {
        err = errno;
        removeFileAt(infoDir.get(), infoName.constData());
        return failure(path, errorText(err));
    }
    err = renameNoReplace(item, filesDir.get(), name);
    // If the move fails, the info file goes too, leaving the trash as it was before the call.
    if (err != 0) {
        removeFileAt(infoDir.get(), infoName.constData());
        return failure(path, errorText(err));
    }
    return {};
}

QList<QByteArray> trashFolders()
{
    QList<QByteArray> folders;
    // Keyed by device and inode, so one folder reached through two mounts, or the home trash met
    // again under its volume, is listed once.
    QSet<QPair<std::uint64_t, std::uint64_t>> seen;
    const auto add = [&](const QByteArray &folder) {
        NodeStat st;
        if (folder.isEmpty() || !statPath(folder, st) || !st.isFolder() || st.uid != ::getuid())
            return;
        if (seen.contains({st.device, st.inode}))
            return;
        seen.insert({st.device, st.inode});
        folders.append(folder);
    };
    add(homeTrashFolder());
    for (const Volume &v : mountedVolumes()) {
        const QString &mp = v.mountPoint;
        // Pseudo file systems and network mounts are never searched for trashes.
        if (mp.startsWith(QLatin1String("/proc")) || mp.startsWith(QLatin1String("/sys"))
            || mp.startsWith(QLatin1String("/dev")) || v.isNetwork)
            continue;
        const QByteArray top = nativePath(mp);
        const QByteArray shared = joinPath(joinPath(top, ".Trash"), uidText());
        NodeStat st;
        // The shared per-uid folder counts only under a sticky .Trash, the same rule topDirTrash
        // applies; add then demands the user's own folder.
        if (statPath(joinPath(top, ".Trash"), st) && st.isFolder() && (st.mode & S_ISVTX))
            add(shared);
        add(joinPath(top, ".Trash-" + uidText()));
    }
    return folders;
}

QString TrashEntry::displayPath() const
{
    // An entry without an original path is shown by its place in files/.
    return displayName(originalPath.isEmpty() ? joinPath(joinPath(trashFolder, "files"), fileName)
                                              : originalPath);
}

namespace {

struct InfoFields
{
    QByteArray path;
    QDateTime date;
    bool valid = false;
};

InfoFields readInfo(int infoDir, const QByteArray &infoName)
{
    InfoFields fields;
    Fd fd(::openat(infoDir, infoName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.isValid())
        return fields;
    // QFile is opened on the descriptor without taking it over; the Fd still closes it. At most 64
    // KiB is read.
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly))
        return fields;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    bool inGroup = false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        // Only keys inside the [Trash Info] group count; a later group header switches reading
        // off. The first Path and the first valid DeletionDate win.
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup)
            continue;
        if (line.startsWith("Path=") && fields.path.isEmpty())
            fields.path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate=") && !fields.date.isValid())
            fields.date = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    // An entry is valid with a Path alone; the date may be missing.
    fields.valid = !fields.path.isEmpty();
    return fields;
}

// The "directorysizes" cache of one trash folder: name in files/ (decoded, so that another
// program's percent-encoding of the same name is the same entry) → size and the mtime of the
// info file it was measured for.
struct SizeCache
{
    // Value: the size, then the info file's mtime in whole seconds.
    QHash<QByteArray, QPair<qint64, qint64>> sizes;
    bool dirty = false;
};

SizeCache readSizeCache(const QByteArray &trash)
{
    SizeCache cache;
    QFile file(QFile::decodeName(joinPath(trash, "directorysizes")));
    if (!file.open(QIODevice::ReadOnly))
        return cache;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Malformed lines are skipped, and they vanish at the next write because the file is
        // rebuilt from the hash.
        if (f.size() != 3)
            continue;
        bool okSize = false, okTime = false;
        const qint64 size = f[0].toLongLong(&okSize);
        const qint64 mtime = f[1].toLongLong(&okTime);
        if (okSize && okTime)
            cache.sizes.insert(QByteArray::fromPercentEncoding(f[2]), {size, mtime});
    }
    return cache;
}

void writeSizeCache(const QByteArray &trash, const SizeCache &cache)
{
    QByteArray text;
    for (auto it = cache.sizes.cbegin(); it != cache.sizes.cend(); ++it)
        text += QByteArray::number(it.value().first) + ' ' + QByteArray::number(it.value().second)
                + ' ' + it.key().toPercentEncoding("/") + '\n';
    // mkstemp gives a unique 0600 file beside the cache. fsync comes before the rename so that the
    // cache is replaced only by complete contents. A failed write is silent: its sizes are simply
    // measured again later.
    QByteArray temp = joinPath(trash, "directorysizes.XXXXXX");
    Fd fd(::mkstemp(temp.data()));
    if (!fd.isValid())
        return;
    if (writeAll(fd.get(), text.constData(), text.size()) != 0 || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0
        || ::rename(temp.constData(), joinPath(trash, "directorysizes").constData()) != 0)
        removeFileAt(kWorkingFolder, temp.constData());
}

qint64 folderUsage(int filesDir, const QByteArray &name)
{
    Fd fd(openDirAt(filesDir, name.constData()));
    if (!fd.isValid())
        return 0;
    NodeStat self;
    // The folder's own blocks, in 512-byte units, are added to the usage measured below it.
    // noCancel never becomes true.
    const qint64 own = statOf(fd.get(), self) ? self.blocks * 512 : 0;
    const std::atomic<bool> noCancel{false};
    return own + measureTreeAt(fd.get(), noCancel, 1).usage;
}

// A line of the cache is trusted for any entry of its name whose info file has its mtime, and
// mtimes count whole seconds: a line written in the second its entry was trashed could be
// taken by another entry trashed under that name in the same second. So a size is cached only
// for info files at least two seconds older than the listing (one for the second itself, one
// for the coarse clock the kernel stamps files with); younger entries are measured again.
bool isSettled(qint64 infoTime, qint64 listedAt)
{
    // Example: an info file stamped at second 100 is measured anew in a listing at 101 and cached
    // from a listing at 102 on.
    return infoTime <= listedAt - 2;
}

// The size of the folder entry 'fileName', from the cache when its line still holds.
qint64 cachedFolderSize(int filesDir, int infoDir, const QByteArray &infoName, const QByteArray &fileName,
                        qint64 listedAt, SizeCache *cache)
{
    NodeStat infoStat;
    statAt(infoDir, infoName.constData(), infoStat);
    // Cut to whole seconds to match the cache's second field.
    const qint64 infoTime = infoStat.mtimeNs() / 1000000000LL;
    const auto hit = cache->sizes.constFind(fileName);
    // A line counts only when its mtime equals the info file's, so a new entry reusing a name
    // normally misses the old size.
    if (hit != cache->sizes.cend() && hit->second == infoTime)
        return hit->first;
    const qint64 size = folderUsage(filesDir, fileName);
    if (isSettled(infoTime, listedAt)) {
        cache->sizes.insert(fileName, {size, infoTime});
        cache->dirty = true;
    } else if (cache->sizes.remove(fileName)) {
        cache->dirty = true;
    }
    return size;
}

QList<TrashEntry> entriesOf(const QByteArray &trash, SizeCache *cache)
{
    QList<TrashEntry> entries;
    const qint64 listedAt = QDateTime::currentSecsSinceEpoch();   // before any info file is read
    Fd filesDir(openDirAt(AT_FDCWD, joinPath(trash, "files").constData()));
    Fd infoDir(openDirAt(AT_FDCWD, joinPath(trash, "info").constData()));
    const QByteArray top = topDirOfTrash(trash);
    const bool home = trash == homeTrashFolder();
    QSet<QByteArray> described;
    // One entry per .trashinfo, with or without content; the names are remembered so the files/
    // pass adds only content that has no info file.
    if (infoDir.isValid()) {
        DirReader reader(infoDir.get());
        DirEntry e;
        while (reader.next(e)) {
            if (!e.name.endsWith(".trashinfo"))
                continue;
            TrashEntry entry;
            entry.trashFolder = trash;
            entry.fileName = e.name.chopped(10);
            const InfoFields info = readInfo(infoDir.get(), e.name);
            entry.originalPath = info.path;
            // A relative Path comes from a volume trash and is rebuilt onto that trash's top
            // folder.
            if (!home && !info.path.isEmpty() && !info.path.startsWith('/'))
                entry.originalPath = joinPath(top, info.path);
            entry.deletionDate = info.date;
            NodeStat st;
            entry.hasContent = filesDir.isValid() && statAt(filesDir.get(), entry.fileName.constData(), st);
            entry.isFolder = entry.hasContent && st.isFolder();
            // Folders are measured only when a cache is given; emptyTrash passes none and so skips
            // measuring.
            if (entry.hasContent && !entry.isFolder) {
                entry.size = st.size;
            } else if (entry.isFolder && cache) {
                entry.size = cachedFolderSize(filesDir.get(), infoDir.get(), e.name, entry.fileName, listedAt, cache);
            }
            described.insert(entry.fileName);
            entries.append(entry);
        }
    }
    if (filesDir.isValid()) {
        DirReader reader(filesDir.get());
        DirEntry e;
        while (reader.next(e)) {
            if (described.contains(e.name))
                continue;
            TrashEntry entry;
            entry.trashFolder = trash;
            entry.fileName = e.name;
            // Content without an info file has no mtime to key a cache line, so its folder size is
            // measured at every listing.
            entry.hasInfo = false;
            NodeStat st;
            if (statAt(filesDir.get(), e.name.constData(), st)) {
                entry.isFolder = st.isFolder();
                if (!entry.isFolder)
                    entry.size = st.size;
                else if (cache)
                    entry.size = folderUsage(filesDir.get(), e.name);
            }
            entries.append(entry);
        }
    }
    return entries;
}

} // namespace

QList<TrashEntry> trashEntries()
{
    return trashEntries(trashFolders());
}

QList<TrashEntry> trashEntries(const QList<QByteArray> &folders)
{
    QList<TrashEntry> all;
    for (const QByteArray &trash : folders) {
        SizeCache cache = readSizeCache(trash);
        const QList<TrashEntry> entries = entriesOf(trash, &cache);
        all.append(entries);
        // Lines of folders that left the trash go at every listing, so that none waits for a
        // later entry of the same name.
        QSet<QByteArray> present;
        for (const TrashEntry &e : entries)
            if (e.isFolder)
                present.insert(e.fileName);
        // Drops lines of names that are no longer folders in this trash.
        for (auto it = cache.sizes.begin(); it != cache.sizes.end();) {
            if (present.contains(it.key())) {
                ++it;
            } else {
                it = cache.sizes.erase(it);
                cache.dirty = true;
            }
        }
        // The file is rewritten only when a line was added, replaced or removed.
        if (cache.dirty)
            writeSizeCache(trash, cache);
    }
    return all;
}

qint64 trashSize()
{
    return trashSize(trashFolders());
}

qint64 trashSize(const QList<QByteArray> &folders)
{
    qint64 total = 0;
    // Goes through trashEntries, so measuring the size also refreshes each cache.
    for (const TrashEntry &entry : trashEntries(folders))
        total += entry.size;
    return total;
}

QStringList emptyTrash()
{
    return emptyTrash(trashFolders());
}

QStringList emptyTrash(const QList<QByteArray> &folders)
{
    QStringList errors;
    for (const QByteArray &trash : folders) {
        SizeCache none;
        for (const TrashEntry &entry : entriesOf(trash, nullptr)) {
            const QString error = removeTrashEntry(entry);
            if (!error.isEmpty())
                errors.append(error);
        }
        // The cache is emptied even when some removals failed; the sizes of what stayed are
        // measured again at the next listing.
        writeSizeCache(trash, none);
    }
    return errors;
}

} // namespace rv::platform
