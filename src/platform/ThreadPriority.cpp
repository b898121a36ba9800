/*
 * Lowers the calling thread's priority and never raises it.
 */
#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rv::platform {

void niceCurrentThread(int nice)
{
    const id_t tid = id_t(::syscall(SYS_gettid));
    // getpriority may legitimately return -1, so only errno tells a failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && current < nice)
        ::setpriority(PRIO_PROCESS, tid, nice);
}

} // namespace rv::platform
