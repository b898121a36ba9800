#include "RVShellNotifier.h"

#include "DirReader.h"
#include "Volumes.h"

#include <QSocketNotifier>

#include <dirent.h>

using namespace rv::platform;

RVShellNotifier::RVShellNotifier(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RVShellNotifier"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(50);
    connect(&m_settle, &QTimer::timeout, this, &RVShellNotifier::processPending);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &RVShellNotifier::folderChanged);
    setWatchVolumes(true);
}

RVShellNotifier::~RVShellNotifier() = default;

RVShellNotifier::Snapshot RVShellNotifier::readSnapshot(const QString &folder, bool *ok)
{
    Snapshot names;
    Fd fd(openDir(nativePath(folder)));
    *ok = fd.isValid();
    if (!fd.isValid())
        return names;
    DirReader reader(fd.get());
    DirEntry e;
    while (reader.next(e)) {
        Entry entry;
        entry.inode = e.inode;
        entry.isFolder = e.type == DT_DIR;
        if (e.type == DT_UNKNOWN || e.type == DT_LNK) {
            EntryInfo info;
            entry.isFolder = statFollowAt(fd.get(), e.name.constData(), info) && info.isDir();
        }
        names.insert(e.name, entry);
    }
    return names;
}

bool RVShellNotifier::watchFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (m_snapshots.contains(path))
        return true;
    bool ok = false;
    Snapshot snapshot = readSnapshot(path, &ok);
    if (!ok || !m_watcher.addPath(path))
        return false;
    m_snapshots.insert(path, std::move(snapshot));
    return true;
}

void RVShellNotifier::unwatchFolder(const QString &path)
{
    if (m_snapshots.remove(path))
        m_watcher.removePath(path);
    m_pending.remove(path);
}

QStringList RVShellNotifier::watchedFolders() const
{
    return m_snapshots.keys();
}

bool RVShellNotifier::isWatched(const QString &path) const
{
    return m_snapshots.contains(path);
}

void RVShellNotifier::clear()
{
    const QStringList folders = m_watcher.directories();
    if (!folders.isEmpty())
        m_watcher.removePaths(folders);
    m_snapshots.clear();
    m_pending.clear();
}

void RVShellNotifier::folderChanged(const QString &path)
{
    m_pending.insert(path);
    m_settle.start();
}

void RVShellNotifier::processPending()
{
    const QSet<QString> pending = std::exchange(m_pending, {});
    for (const QString &folder : pending) {
        auto it = m_snapshots.find(folder);
        if (it == m_snapshots.end())
            continue;
        bool ok = false;
        Snapshot after = readSnapshot(folder, &ok);
        if (!ok) {
            // The folder itself went away.
            m_snapshots.erase(it);
            m_watcher.removePath(folder);
            emit change(FolderDeleted, folder, QString());
            continue;
        }
        const Snapshot before = std::exchange(*it, after);
        diff(folder, before, after);
    }
}

void RVShellNotifier::diff(const QString &folder, const Snapshot &before, const Snapshot &after)
{
    const QByteArray base = nativePath(folder);
    const auto full = [&](const QByteArray &name) { return displayName(joinPath(base, name)); };
    QList<QByteArray> gone, added;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            gone.append(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            added.append(it.key());
    // The same inode under a new name is a rename.
    QHash<quint64, QByteArray> goneByInode;
    for (const QByteArray &name : gone)
        goneByInode.insert(before.value(name).inode, name);
    QSet<QByteArray> renamedFrom;
    for (const QByteArray &name : added) {
        const Entry entry = after.value(name);
        const auto old = goneByInode.constFind(entry.inode);
        if (old != goneByInode.cend() && !renamedFrom.contains(*old)) {
            renamedFrom.insert(*old);
            emit change(entry.isFolder ? FolderRenamed : FileRenamed, full(*old), full(name));
        } else {
            emit change(entry.isFolder ? FolderCreated : FileCreated, full(name), QString());
        }
    }
    for (const QByteArray &name : gone)
        if (!renamedFrom.contains(name))
            emit change(before.value(name).isFolder ? FolderDeleted : FileDeleted, full(name), QString());
    if (gone.isEmpty() && added.isEmpty())
        emit change(FolderUpdated, folder, QString());
}

QStringList RVShellNotifier::volumePoints()
{
    QStringList points;
    for (const Volume &v : driveVolumes())
        points.append(v.mountPoint);
    return points;
}

void RVShellNotifier::setWatchVolumes(bool on)
{
    delete m_mountNotifier;
    m_mountNotifier = nullptr;
    m_mountInfo.close();
    if (!on)
        return;
    m_volumes = volumePoints();
    m_mountInfo.setFileName(QStringLiteral("/proc/self/mountinfo"));
    if (!m_mountInfo.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    m_mountInfo.readAll();
    m_mountNotifier = new QSocketNotifier(m_mountInfo.handle(), QSocketNotifier::Exception, this);
    connect(m_mountNotifier, &QSocketNotifier::activated, this, &RVShellNotifier::mountsChanged);
}

void RVShellNotifier::mountsChanged()
{
    // Reading the table again re-arms the notification.
    m_mountInfo.seek(0);
    m_mountInfo.readAll();
    const QStringList now = volumePoints();
    for (const QString &point : now)
        if (!m_volumes.contains(point))
            emit change(DriveAdded, point, QString());
    for (const QString &point : std::as_const(m_volumes))
        if (!now.contains(point))
            emit change(DriveRemoved, point, QString());
    m_volumes = now;
}
