/*
 * Gives each running instance the lowest free rank by taking an exclusive non-blocking flock on
 * one of 32 lock files. The winning descriptor stays open, so the lock lasts as long as the
 * process.
 */
#include "InstanceSlot.h"

#include "UserDirs.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rv::platform {

namespace {
constexpr int kMaxSlots = 32;
}

int claimInstanceSlot(const QString &folder, int *slot)
{
    *slot = 0;
    if (!QDir().mkpath(folder))
        return -1;
    for (int rank = 0; rank < kMaxSlots; ++rank) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/instance-%1.lock").arg(rank));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        // A lock that is already held means another live process has this rank, so the next file
        // is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *slot = rank;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

int instanceSlot()
{
    static const int slot = [] {
        int rank = 0;
        // Held until the process ends.
        claimInstanceSlot(cacheHome() + QStringLiteral("/Veltrane/Ravendole/instances"), &rank);
        return rank;
    }();
    return slot;
}

} // namespace rv::platform
