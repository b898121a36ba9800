#pragma once
// Change notification for folders, made so that a folder on a mount that does not answer
// never holds the window's thread.
//
// Adding a watch resolves the folder's path, which waits as long as the folder's mount does:
// FolderWatches::add() may therefore be called on any thread, and the window calls it from a
// background job. The events are read by a FolderWatcher on its own thread without touching
// any file system. Two paths to one folder (a link, a bind mount) share one watch id; each
// add() is undone by one remove().
#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

class QSocketNotifier;

namespace rv::platform {

// The watches of one notification instance. Thread-safe; shared between a FolderWatcher and
// the jobs adding watches, and alive until the last of them lets go.
class FolderWatches
{
public:
    FolderWatches();
    ~FolderWatches();
    FolderWatches(const FolderWatches &) = delete;
    FolderWatches &operator=(const FolderWatches &) = delete;

    // False when the system gave no notification instance (errno tells why).
    bool isValid() const { return m_fd >= 0; }
    // Watches the folder 'path' (a final link is followed) for entries created, deleted,
    // renamed or changed in their attributes, and for the folder's own deletion, move or
    // unmounting. Returns the watch id (> 0), or -1 with errno (ENOTDIR, ENOENT, EACCES, the
    // user's watch limit ENOSPC, ...). May block on a mount that does not answer.
    int add(const QByteArray &path);
    // Undoes one add() of 'id'; the watch ends with the last one. Never blocks.
    void remove(int id);
    // Whether 'id' has an add() not yet removed.
    bool isInUse(int id) const;
    // The descriptor the events are read from.
    int descriptor() const { return m_fd; }

private:
    int m_fd;
    mutable std::mutex m_mutex;
    std::unordered_map<int, int> m_uses;             // id → adds not yet removed
    std::unordered_map<int, std::uint64_t> m_endedAt;   // id → the removal that ended it
    std::uint64_t m_removals = 0;
};

// Reads the events of a set of watches on the thread that owns it.
class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    // The watches, to be handed to background jobs; they outlive the watcher while a job
    // holds them.
    const std::shared_ptr<FolderWatches> &watches() const { return m_watches; }

signals:
    // Something changed in the folder of watch 'id', or the folder itself went (deleted,
    // moved, unmounted: the watch then ends). Once per id for a burst read at once; never for
    // a watch already removed.
    void changed(int id);
    // Events were lost (the system's queue overflowed): any watched folder may have changed.
    void overflowed();

private:
    void readEvents();

    std::shared_ptr<FolderWatches> m_watches;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rv::platform
