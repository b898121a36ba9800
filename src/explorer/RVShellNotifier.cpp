#include "RVShellNotifier.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "ThreadPriority.h"
#include "Volumes.h"

#include <QSocketNotifier>
#include <QtConcurrent>

#include <dirent.h>

using namespace rv::platform;

namespace {
// A folder's own size grows with its entries: 64 KiB is some two thousand names on ext4.
constexpr qint64 kSmallFolderBytes = 64 * 1024;
} // namespace

RVShellNotifier::RVShellNotifier(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RVShellNotifier"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(50);
    connect(&m_settle, &QTimer::timeout, this, &RVShellNotifier::processPending);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &RVShellNotifier::folderChanged);
    setWatchVolumes(true);
}

RVShellNotifier::~RVShellNotifier()
{
    // The readings post their results to this object: let them end first.
    for (QFuture<void> &job : m_jobs)
        job.waitForFinished();
}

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
            NodeStat info;
            entry.isFolder = statFollowAt(fd.get(), e.name.constData(), info) && info.isFolder();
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
    if (!isDirectory(nativePath(path)) || !m_watcher.addPath(path))
        return false;
    m_snapshots.insert(path, FolderState{});
    // A small folder is read at once, so that a change right after this call is never
    // mistaken for part of the first reading; a large one is read in the background.
    NodeStat info;
    if (statPath(nativePath(path), info) && info.size <= kSmallFolderBytes) {
        bool ok = false;
        FolderState &state = m_snapshots[path];
        state.snapshot = readSnapshot(path, &ok);
        state.ready = true;
        return true;
    }
    startReading(path);
    return true;
}

void RVShellNotifier::startReading(const QString &folder)
{
    FolderState &state = m_snapshots[folder];
    state.running = true;
    state.dirty = false;
    state.id = ++m_nextId;
    const quint64 id = state.id;
    const bool first = !state.ready;
    const Snapshot before = state.snapshot;   // implicitly shared: no copy
    m_jobs.removeIf([](const QFuture<void> &job) { return job.isFinished(); });
    m_jobs.append(QtConcurrent::run(viewReaderPool(), [this, folder, id, first, before] {
        niceCurrentThread(5);
        bool ok = false;
        const Snapshot after = readSnapshot(folder, &ok);
        const QList<Event> events = ok && !first ? diff(folder, before, after) : QList<Event>();
        QMetaObject::invokeMethod(this, [this, folder, id, ok, after, events] {
            readingDone(folder, id, ok, after, events);
        }, Qt::QueuedConnection);
    }));
}

void RVShellNotifier::readingDone(const QString &folder, quint64 id, bool ok, const Snapshot &after,
                                  const QList<Event> &events)
{
    auto it = m_snapshots.find(folder);
    if (it == m_snapshots.end() || it->id != id)
        return;   // unwatched (or watched afresh) meanwhile
    if (!ok) {
        m_snapshots.erase(it);
        m_watcher.removePath(folder);
        emit change(FolderDeleted, folder, QString());
        return;
    }
    it->snapshot = after;
    it->ready = true;
    it->running = false;
    const bool again = it->dirty;
    for (const Event &e : events)
        emit change(e.kind, e.path1, e.path2);
    if (again && m_snapshots.contains(folder))
        startReading(folder);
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
        if (it->running)
            it->dirty = true;
        else
            startReading(folder);
    }
}

QList<RVShellNotifier::Event> RVShellNotifier::diff(const QString &folder, const Snapshot &before,
                                                    const Snapshot &after)
{
    QList<Event> events;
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
            events.append({entry.isFolder ? FolderRenamed : FileRenamed, full(*old), full(name)});
        } else {
            events.append({entry.isFolder ? FolderCreated : FileCreated, full(name), QString()});
        }
    }
    for (const QByteArray &name : gone)
        if (!renamedFrom.contains(name))
            events.append({before.value(name).isFolder ? FolderDeleted : FileDeleted, full(name), QString()});
    if (gone.isEmpty() && added.isEmpty())
        events.append({FolderUpdated, folder, QString()});
    return events;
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
