#include "BackgroundPool.h"

#include "ThreadPriority.h"

QThreadPool *viewReaderPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(-1);   // the threads stay, with their nice value
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return pool;
}
