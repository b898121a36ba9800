#include "MountWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace rv::platform {

MountTableWatcher::MountTableWatcher(QObject *parent) : QObject(parent)
{
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    consume();
    // A change of the table wakes a poll of the open file with POLLPRI (and POLLERR).
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        consume();
        emit changed();
    });
}

MountTableWatcher::~MountTableWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountTableWatcher::consume()
{
    // Reading the table through to its end acknowledges the change, so that the next poll
    // waits for the next one.
    char buffer[16 * 1024];
    ::lseek(m_fd, 0, SEEK_SET);
    while (::read(m_fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace rv::platform
