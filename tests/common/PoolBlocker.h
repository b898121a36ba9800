#pragma once
// Holds every thread of the background pool, so that the next background job waits in the
// queue until release(): the test then knows the job has not run yet, as if the folder it
// reads were on a mount that does not answer. Released at the latest when it goes.
#include "BackgroundPool.h"

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <thread>

class PoolBlocker
{
public:
    PoolBlocker() : m_state(std::make_shared<State>())
    {
        QThreadPool *pool = rv::platform::backgroundPool();
        m_threads = pool->maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            // The tasks share the semaphores: a task still waking from the gate when the
            // blocker goes keeps them alive.
            pool->start([state = m_state] {
                state->started.release();
                state->gate.acquire();
            });
        }
        m_state->started.acquire(m_threads);
    }
    ~PoolBlocker()
    {
        release();
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    PoolBlocker(const PoolBlocker &) = delete;
    PoolBlocker &operator=(const PoolBlocker &) = delete;

    // Lets the pool go on now.
    void release()
    {
        if (m_state->released.exchange(true))
            return;
        m_state->gate.release(m_threads);
        m_state->disarm.release();
    }
    // Lets the pool go on after 'ms' at the latest, even if the test's thread is held: a test
    // that must show the window's thread does not wait for a job sets this, so that a wait
    // shows as a long pause instead of a deadlock.
    void releaseWithin(int ms)
    {
        m_watchdog = std::thread([this, ms] {
            if (!m_state->disarm.tryAcquire(1, ms))
                release();
        });
    }

private:
    struct State
    {
        QSemaphore started;
        QSemaphore gate;
        QSemaphore disarm;
        std::atomic<bool> released{false};
    };
    std::shared_ptr<State> m_state;
    std::thread m_watchdog;
    int m_threads = 0;
};
