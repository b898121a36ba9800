#include "BackgroundPool.h"

#include "ThreadPriority.h"

namespace rv::platform {

namespace {
// Two threads do the work of a normal session (a folder listed while the notifier reads
// another); the others are room for reads stuck on a mount that does not answer.
constexpr int kPoolThreads = 8;
constexpr int kBackgroundNice = 5;
} // namespace

QThreadPool *backgroundPool()
{
    // Never deleted: a pool's destructor waits for its threads, and one of them may be stuck
    // for good in a call on a dead mount.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kPoolThreads);
        p->setExpiryTimeout(-1);   // the threads stay, with their nice value
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}

void lowerBackgroundPriority()
{
    niceCurrentThread(kBackgroundNice);
}

} // namespace rv::platform
