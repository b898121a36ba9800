#include "FolderWatch.h"

#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace rv::platform {

namespace {

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                                   | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A removal can race an add of the same folder on another thread: the add then returns the
// id of a watch that the removal is ending. Such an add is made again; twice more at most,
// since each retry needs yet another removal of the same folder in between.
constexpr int kAddAttempts = 3;

} // namespace

FolderWatches::FolderWatches() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatches::~FolderWatches()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderWatches::add(const QByteArray &path)
{
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        std::uint64_t removalsBefore = 0;
        {
            std::lock_guard lock(m_mutex);
            removalsBefore = m_removals;
        }
        const int id = ::inotify_add_watch(m_fd, path.constData(), kFolderEvents);
        if (id < 0)
            return -1;
        std::lock_guard lock(m_mutex);
        const auto ended = m_endedAt.find(id);
        if (ended != m_endedAt.end() && ended->second > removalsBefore)
            continue;   // the watch found was being ended meanwhile
        ++m_uses[id];
        return id;
    }
    errno = EAGAIN;
    return -1;
}

void FolderWatches::remove(int id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_uses.find(id);
    if (it == m_uses.end() || --it->second > 0)
        return;
    m_uses.erase(it);
    m_endedAt[id] = ++m_removals;
    ::inotify_rm_watch(m_fd, id);   // EINVAL when the system ended it already: nothing to do
}

bool FolderWatches::isInUse(int id) const
{
    std::lock_guard lock(m_mutex);
    return m_uses.count(id) > 0;
}

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent), m_watches(std::make_shared<FolderWatches>())
{
    if (!m_watches->isValid())
        return;
    m_notifier = new QSocketNotifier(m_watches->descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[16 * 1024];
    QList<int> ids;
    bool lost = false;
    for (;;) {
        const ssize_t got = ::read(m_watches->descriptor(), buffer, sizeof buffer);
        if (got <= 0)
            break;   // EAGAIN: all read
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                lost = true;
            else if (event->wd > 0 && !ids.contains(event->wd) && m_watches->isInUse(event->wd))
                ids.append(event->wd);
        }
    }
    if (lost)
        emit overflowed();
    for (int id : std::as_const(ids))
        emit changed(id);
}

} // namespace rv::platform
