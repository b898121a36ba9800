/*
 * Watches folders and turns their changes into change() events by comparing directory snapshots.
 * watchFolder adds the folder watch and reads the first snapshot on the pool, waiting briefly for
 * it. A FolderWatcher change for a watch id marks its folders pending. The 50 ms settle timer then
 * starts a new reading for each pending folder, or marks it dirty while one is running, so a
 * further reading follows when that one ends. Every reading carries the folder's current id, and
 * answers whose id no longer matches are dropped. diff turns two snapshots into created, deleted,
 * renamed or updated events, and a mount table watcher drives DriveAdded and DriveRemoved.
 */
#include "RVShellNotifier.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "FolderWatch.h"
#include "MountWatch.h"
#include "Volumes.h"

#include <condition_variable>
#include <mutex>

using namespace rv::platform;

namespace {

// The first reading of a folder, shared by watchFolder() and its background job. Whichever
// of the two comes second hands the result on: watchFolder() when the reading landed within
// its wait, else the job by posting it.
struct FirstReading
{
    std::mutex mutex;
    std::condition_variable landed;
    // Set by the job, under the mutex, once 'reading' is filled; it is the predicate of
    // watchFolder's wait.
    bool done = false;
    bool handedOff = false;   // watchFolder() stopped waiting
    RVShellNotifier::Reading reading;
};

} // namespace

RVShellNotifier::RVShellNotifier(QObject *parent)
    : QObject(parent), m_watcher(new FolderWatcher(this)), m_return(ReturnPath::create(this))
{
    setObjectName(QStringLiteral("RVShellNotifier"));
    m_settle.setSingleShot(true);
    // Each change restarts the single-shot timer, so a burst of changes arriving within 50 ms of
    // each other leads to one reading per folder.
    m_settle.setInterval(50);
    connect(&m_settle, &QTimer::timeout, this, &RVShellNotifier::processPending);
    connect(m_watcher, &FolderWatcher::changed, this, &RVShellNotifier::watchChanged);
    // On overflow every watched folder is queued for a new reading, as if each had changed.
    connect(m_watcher, &FolderWatcher::overflowed, this, [this] {
        for (auto it = m_snapshots.cbegin(); it != m_snapshots.cend(); ++it)
            folderChanged(it.key());
    });
    setWatchVolumes(true);
}

RVShellNotifier::~RVShellNotifier()
{
    // Readings still running post into the closed path and end on their own.
    m_return->close();
}

// Maps each entry name to its inode and whether it is a folder. *ok is false only when the folder
// cannot be opened, and the snapshot is then empty.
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
        entry.isFolder = e.type == NodeKind::Folder;
        // For an unknown type or a link, a stat that follows links decides: a link to a folder
        // counts as a folder, and a broken link does not.
        if (e.type == NodeKind::Unknown || e.type == NodeKind::Link) {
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
    // A path already watched is not read again.
    if (m_snapshots.contains(path))
        return true;
    // The entry exists before the job starts, so firstReadingDone can use its id to tell whether
    // it was unwatched or watched afresh meanwhile.
    FolderState &state = m_snapshots[path];
    state.id = ++m_nextId;
    state.running = true;
    const quint64 id = state.id;
    auto first = std::make_shared<FirstReading>();
    runInBackground([this, back = m_return, watches = m_watcher->watches(), path, id, first] {
        Reading reading;
        // The watch first: whatever changes after it is caught, even during the reading.
        reading.watchId = watches->add(nativePath(path));
        // When adding the watch gives no positive id, no snapshot is read.
        if (reading.watchId > 0)
            reading.snapshot = readSnapshot(path, &reading.ok);
        std::unique_lock lock(first->mutex);
        first->reading = std::move(reading);
        first->done = true;
        // When watchFolder is still waiting, it delivers the reading itself; the job only wakes
        // it.
        if (!first->handedOff) {
            first->landed.notify_one();
            return;
        }
        lock.unlock();
        // Otherwise watchFolder has stopped waiting, and the job posts the result to this thread
        // through the return path.
        back->post([this, path, id, first] { firstReadingDone(path, id, first->reading); });
    });
    std::unique_lock lock(first->mutex);
    // On timeout handedOff is set under the same mutex the job locks, so exactly one side delivers
    // the reading.
    if (!first->landed.wait_for(lock, std::chrono::milliseconds(kFirstReadingWaitMs), [&] { return first->done; })) {
        first->handedOff = true;
        return true;
    }
    lock.unlock();
    firstReadingDone(path, id, first->reading);
    return true;
}

void RVShellNotifier::firstReadingDone(const QString &folder, quint64 id, const Reading &reading)
{
    const auto it = m_snapshots.find(folder);
    const bool current = it != m_snapshots.end() && it->id == id;
    if (!current || !reading.ok) {
        // Unwatched meanwhile, or never watchable: the watch set for it goes too.
        if (reading.watchId > 0) {
            m_watcher->watches()->remove(reading.watchId);
            // A change noted for this watch id before it was claimed is forgotten only if no
            // folder owns the id.
            if (!m_folderOfWatch.contains(reading.watchId))
                m_unclaimed.remove(reading.watchId);
        }
        if (current)
            m_snapshots.erase(it);
        return;
    }
    it->watchId = reading.watchId;
    it->snapshot = reading.snapshot;
    it->ready = true;
    it->running = false;
    // m_folderOfWatch can hold several folders for one watch id (values() is read), and every one
    // of them gets the change.
    m_folderOfWatch.insert(reading.watchId, folder);
    // A change seen before the watch was known to belong to this folder.
    if (m_unclaimed.remove(reading.watchId) || it->dirty)
        startReading(folder);
}

void RVShellNotifier::startReading(const QString &folder)
{
    FolderState &state = m_snapshots[folder];
    state.running = true;
    // dirty is cleared before the reading starts, so a change during it sets dirty again and
    // readingDone then starts another reading.
    state.dirty = false;
    state.id = ++m_nextId;
    const quint64 id = state.id;
    const Snapshot before = state.snapshot;   // implicitly shared: no copy
    runInBackground([this, back = m_return, folder, id, before] {
        Reading reading;
        reading.snapshot = readSnapshot(folder, &reading.ok);
        if (reading.ok)
            reading.events = diff(folder, before, reading.snapshot);
        back->post([this, folder, id, reading] { readingDone(folder, id, reading); });
    });
}

void RVShellNotifier::readingDone(const QString &folder, quint64 id, const Reading &reading)
{
    auto it = m_snapshots.find(folder);
    if (it == m_snapshots.end() || it->id != id)
        return;   // unwatched (or watched afresh) meanwhile
    // A folder that can no longer be opened is unwatched and reported deleted.
    if (!reading.ok) {
        unwatchFolder(folder);
        emit change(FolderDeleted, folder, QString());
        return;
    }
    it->snapshot = reading.snapshot;
    it->running = false;
    // dirty is taken before the events are emitted; the contains check afterwards covers a slot
    // that unwatched the folder meanwhile.
    const bool again = it->dirty;
    for (const Event &e : reading.events)
        emit change(e.kind, e.path1, e.path2);
    if (again && m_snapshots.contains(folder))
        startReading(folder);
}

void RVShellNotifier::unwatchFolder(const QString &path)
{
    const auto it = m_snapshots.find(path);
    if (it != m_snapshots.end()) {
        if (it->watchId > 0) {
            // Only this path's pairing with the watch id is removed, so another folder sharing the
            // id keeps it.
            m_folderOfWatch.remove(it->watchId, path);
            m_watcher->watches()->remove(it->watchId);
        }
        m_snapshots.erase(it);
    }
    m_pending.remove(path);
}

void RVShellNotifier::watchChanged(int watchId)
{
    const QList<QString> folders = m_folderOfWatch.values(watchId);
    // A change for an id that no folder owns yet is kept in m_unclaimed; firstReadingDone reads
    // the folder again when it claims that id.
    if (folders.isEmpty())
        m_unclaimed.insert(watchId);
    for (const QString &folder : folders)
        folderChanged(folder);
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
    const QStringList folders = m_snapshots.keys();
    for (const QString &folder : folders)
        unwatchFolder(folder);
    m_pending.clear();
}

void RVShellNotifier::folderChanged(const QString &path)
{
    m_pending.insert(path);
    m_settle.start();
}

void RVShellNotifier::processPending()
{
    // The pending set is emptied before the work starts, so changes reported later form the next
    // batch.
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
    // Names found in only one snapshot are gone or added. Names found in both produce no event,
    // even when their inode has changed.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            gone.append(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            added.append(it.key());
    // The same inode under a new name is a rename.
    QHash<quint64, QByteArray> goneByInode;
    // When several gone names share an inode, the last one inserted is kept.
    for (const QByteArray &name : gone)
        goneByInode.insert(before.value(name).inode, name);
    QSet<QByteArray> renamedFrom;
    for (const QByteArray &name : added) {
        const Entry entry = after.value(name);
        const auto old = goneByInode.constFind(entry.inode);
        // Each gone name is paired with at most one added name; other added names with the same
        // inode count as created. Example: "a" (inode 7) gone and "b" (inode 7) added give one
        // FileRenamed from a to b, with no create or delete.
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
    // When no names were added or removed, a FolderUpdated for the folder itself is emitted
    // instead.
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
    // Any previous mount watcher is deleted first, so switching on twice leaves one watcher, and
    // m_volumes is refreshed as the baseline.
    delete m_mounts;
    m_mounts = nullptr;
    if (!on)
        return;
    m_volumes = volumePoints();
    m_mounts = new MountTableWatcher(this);
    connect(m_mounts, &MountTableWatcher::changed, this, &RVShellNotifier::mountsChanged);
}

void RVShellNotifier::mountsChanged()
{
    // Mount points are compared as strings with the previous list; a point found in both produces
    // nothing.
    const QStringList now = volumePoints();
    for (const QString &point : now)
        if (!m_volumes.contains(point))
            emit change(DriveAdded, point, QString());
    for (const QString &point : std::as_const(m_volumes))
        if (!now.contains(point))
            emit change(DriveRemoved, point, QString());
    m_volumes = now;
}
