/*
 * Implements the stall probe and the wait helper declared in BenchProbes.h, plus the peak memory
 * figure the benchmarks print. A StallProbe arms a 10 ms timer when made. Each tick records how
 * far past 10 ms the wall gap ran, and how much CPU time the timer's thread used since the
 * previous tick. waitFor runs a local event loop that is checked every 5 ms. peakResidentMb reads
 * the Linux process status file.
 */
#include "BenchProbes.h"
#include "rvbench.h"

#include <QEventLoop>
#include <QFile>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Milliseconds as a double: 2 s and 500000 ns give 2000.5.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace

StallProbe::StallProbe()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The lateness of this tick: a gap of 35 ms records 25.
        m_longest = std::max(m_longest, m_tick.elapsed() - 10);
        const double cpu = threadCpuMs();
        // The CPU gap spans the same two ticks but keeps its own maximum, so the two longest
        // values may come from different ticks.
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastCpu = cpu;
        m_tick.restart();
    });
    // The baseline is taken before the timer starts, so the first tick's CPU gap is measured from
    // construction.
    m_lastCpu = threadCpuMs();
    m_tick.start();
    m_timer.start();
}

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, [&] {
        // The condition and the limit are checked only every 5 ms, so the wait can end up to about
        // 5 ms after 'ms'.
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    check.start();
    // A condition that already holds returns at once instead of waiting for the first check.
    if (!done())
        loop.exec();
}

long peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // -1 when the status file cannot be opened, and also when no VmHWM line is found.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:")) {
            // "VmHWM:   123456 kB"
            const QByteArray kb = line.mid(6).trimmed().split(' ').value(0);
            // Rounds kB to the nearest MB: 123456 kB gives (123456 + 512) / 1024 = 121.
            return long((kb.toLongLong() + 512) / 1024);
        }
    }
    return -1;
}
