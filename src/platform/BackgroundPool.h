#pragma once
// Work that the window's objects hand to other threads, and the way its results come back.
//
// Reading a folder can hang for as long as a network share or a FUSE mount does not answer,
// and a thread stuck in such a call cannot be interrupted. So the window never waits for a
// background job: not while it runs, not when the object that started it goes away, not at
// exit. The jobs run on backgroundPool(), whose threads are never joined (the process ends
// with them), and post their results through a ReturnPath that the object closes in its
// destructor: a job still running then finds it closed, drops its result and ends on its own.
// A job therefore holds only what it shares with its owner (the ReturnPath, a cancel flag,
// copies of its inputs), never a pointer to the owner itself.
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <utility>

namespace rv::platform {

// The pool of the background jobs: a few threads at a lowered priority, so that reading a
// folder of 100,000 entries never takes the processor from the window's thread, and enough of
// them that folders hanging on a dead mount leave threads for the others. Never waited for.
QThreadPool *backgroundPool();

// Gives the calling thread the nice value of background work (the value is per thread on
// Linux, and a pool thread may be new).
void lowerBackgroundPriority();

// Runs 'job' (copyable) on the background pool at the lowered priority. Any thread may call it.
template <class Job>
void runInBackground(Job job)
{
    backgroundPool()->start([job = std::move(job)]() mutable {
        lowerBackgroundPriority();
        job();
    });
}

// The way back from background jobs to the object that started them, shared by the object
// and its jobs (made by create()). post() may be called on any thread; close() on the owner's
// thread, at the latest in the owner's destructor, after which nothing posted runs.
class ReturnPath : public std::enable_shared_from_this<ReturnPath>
{
public:
    static std::shared_ptr<ReturnPath> create(QObject *owner)
    {
        return std::shared_ptr<ReturnPath>(new ReturnPath(owner));
    }
    ReturnPath(const ReturnPath &) = delete;
    ReturnPath &operator=(const ReturnPath &) = delete;

    // Runs 'f' on the owner's thread from its event loop, unless the path is closed by then.
    // False when it is already closed ('f' is then dropped at once).
    template <class F>
    bool post(F f) const
    {
        std::lock_guard lock(m_mutex);
        if (!m_owner)
            return false;
        // Posted while the lock is held: the owner's destructor, waiting in close(), cannot
        // end before the event is queued, and Qt drops the queued events of a deleted object.
        QMetaObject::invokeMethod(m_owner, [self = shared_from_this(), f = std::move(f)]() mutable {
            if (self->isOpen())
                f();
        }, Qt::QueuedConnection);
        return true;
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_owner != nullptr;
    }

private:
    explicit ReturnPath(QObject *owner) : m_owner(owner) {}

    mutable std::mutex m_mutex;
    QObject *m_owner;
};

} // namespace rv::platform
