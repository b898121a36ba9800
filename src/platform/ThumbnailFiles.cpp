/*
 * Locates and writes cached thumbnails under $XDG_CACHE_HOME/thumbnails (or ~/.cache/thumbnails).
 * Each file is named by the MD5 of the source's URI, in one folder per flavor and one failure
 * folder per program. writeThumbnailFile creates the missing folders private and replaces a
 * thumbnail through a temporary file renamed into place. removeThumbnails deletes every copy kept
 * for one source.
 */
#include "ThumbnailFiles.h"

#include "FileStatus.h"

#include <QCryptographicHash>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// Kept in this order: flavorForEdge returns the first flavor that fits, and flavorsFrom keeps the
// order.
constexpr ThumbnailFlavor kFlavors[] = {ThumbnailFlavor::Normal, ThumbnailFlavor::Large,
                                        ThumbnailFlavor::XLarge, ThumbnailFlavor::XXLarge};

// Makes the folder 'path' private when it is created here; an existing one keeps its mode
// (the user may have chosen another).
bool makePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    return false;
}

// Reads errno at the moment of the call, so callers build the text before anything else can change
// it.
QString lastErrorText(const QByteArray &path)
{
    return QStringLiteral("%1 : %2").arg(QFile::decodeName(path), errorText(errno));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that makes no progress would loop forever; it is reported as ENOSPC instead.
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

ThumbnailFlavor flavorForEdge(int edge)
{
    for (ThumbnailFlavor flavor : kFlavors) {
        // Returns the first flavor in kFlavors whose value is at least 'edge'; a larger edge falls
        // through to XXLarge.
        if (edge <= int(flavor))
            return flavor;
    }
    return ThumbnailFlavor::XXLarge;
}

QByteArray flavorFolderName(ThumbnailFlavor flavor)
{
    switch (flavor) {
    case ThumbnailFlavor::Normal: return QByteArrayLiteral("normal");
    case ThumbnailFlavor::Large: return QByteArrayLiteral("large");
    case ThumbnailFlavor::XLarge: return QByteArrayLiteral("x-large");
    case ThumbnailFlavor::XXLarge: return QByteArrayLiteral("xx-large");
    }
    return QByteArrayLiteral("normal");
}

QList<ThumbnailFlavor> flavorsFrom(ThumbnailFlavor flavor)
{
    QList<ThumbnailFlavor> result;
    for (ThumbnailFlavor f : kFlavors) {
        if (int(f) >= int(flavor))
            result.append(f);
    }
    return result;
}

QByteArray thumbnailFileName(const QByteArray &uri)
{
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + QByteArrayLiteral(".png");
}

QByteArray thumbnailRoot()
{
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // An empty or relative XDG_CACHE_HOME is ignored, as the XDG base-directory convention
    // requires.
    if (cache.isEmpty() || !cache.startsWith('/'))
        cache = QFile::encodeName(QDir::homePath()) + QByteArrayLiteral("/.cache");
    // Trailing slashes are cut: "/var/c//" gives "/var/c/thumbnails".
    while (cache.size() > 1 && cache.endsWith('/'))
        cache.chop(1);
    return cache + QByteArrayLiteral("/thumbnails");
}

QByteArray thumbnailPath(ThumbnailFlavor flavor, const QByteArray &uri)
{
    return thumbnailRoot() + '/' + flavorFolderName(flavor) + '/' + thumbnailFileName(uri);
}

QByteArray failurePath(const QByteArray &program, const QByteArray &uri)
{
    return thumbnailRoot() + QByteArrayLiteral("/fail/") + program + '/' + thumbnailFileName(uri);
}

bool isInsideThumbnailCache(const QByteArray &path)
{
    // The slash keeps a sibling such as ".../thumbnails-old/x" from matching.
    const QByteArray root = thumbnailRoot() + '/';
    return path.startsWith(root);
}

QString writeThumbnailFile(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray root = thumbnailRoot();
    // Refuses any path outside the cache, so the folders below are only ever made inside it.
    if (!path.startsWith(root + '/'))
        return QStringLiteral("%1 : hors du cache des vignettes").arg(QFile::decodeName(path));
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash);
    // The cache folder itself follows the umask like any other; the folders of the thumbnails
    // are ours to make private.
    if (!makeFolderPath(root.left(root.lastIndexOf('/'))))
        return lastErrorText(root);
    QByteArray level = root;
    if (!makePrivateFolder(level))
        return lastErrorText(level);
    // Each folder between the root and the file is made in turn: for root/fail/prog/x.png these
    // are root/fail and root/fail/prog; for a file directly in root the loop makes none.
    for (const QByteArray &part : folder.mid(root.size() + 1).split('/')) {
        if (part.isEmpty())
            continue;
        level += '/' + part;
        if (!makePrivateFolder(level))
            return lastErrorText(level);
    }
    // The temporary file sits in the same folder, so the rename stays on one file system and
    // readers see either the old thumbnail or the whole new one.
    QByteArray temporary = path + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkstemp(temporary.data());   // created 0600
    if (fd < 0)
        return lastErrorText(folder);
    const bool written = writeAll(fd, bytes);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), path.constData()) != 0) {
        const int error = written && closed ? errno : writeError;
        ::unlink(temporary.constData());
        errno = error;
        return lastErrorText(path);
    }
    return {};
}

int removeThumbnails(const QByteArray &path)
{
    // A relative path is refused and nothing is removed.
    if (!path.startsWith('/'))
        return 0;
    const QByteArray uri = fileUri(path);
    const QByteArray name = thumbnailFileName(uri);
    int removed = 0;
    for (ThumbnailFlavor flavor : kFlavors)
        removed += ::unlink(thumbnailPath(flavor, uri).constData()) == 0;
    // Every program keeps its own failure folder; a record there names the file too.
    const QByteArray failRoot = thumbnailRoot() + QByteArrayLiteral("/fail");
    if (DIR *dir = ::opendir(failRoot.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // Each entry of the fail folder is tried as a program folder; entries that are not
            // folders, or hold no record, simply fail to unlink.
            const QByteArray record = failRoot + '/' + entry->d_name + '/' + name;
            removed += ::unlink(record.constData()) == 0;
        }
        ::closedir(dir);
    }
    return removed;
}

} // namespace rv::platform
