#pragma once
// Measuring aids shared by the GUI benchmarks.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// How late a 10 ms timer fires tells how long the GUI thread was held. On a busy machine the
// thread may also just wait for a processor: the CPU time the thread used between two ticks
// tells how much of the longest gap was its own work. Starts measuring when made.
class StallProbe
{
public:
    StallProbe();
    qint64 longestMs() const { return m_longest; }
    qint64 longestCpuMs() const { return qint64(m_longestCpu); }

private:
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_longest = 0;
    double m_lastCpu = 0;
    double m_longestCpu = 0;
};

// Runs the event loop until 'done' holds or 'ms' have passed.
void waitFor(const std::function<bool()> &done, int ms);
