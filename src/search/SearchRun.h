#pragma once
// The state one search shares between its workers: the options as the walk tests them, the
// queue of folders waiting for a worker, the results not yet handed over, and the counters.
// Internal to the search engine.
#include "FileSearch.h"
#include "FileStatus.h"

#include <QDateTime>

#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace rv::search {

// An inclusive range of instants in nanoseconds since the epoch (UTC); inactive, it holds
// every instant.
struct TimeBound
{
    bool active = false;
    qint64 min = LLONG_MIN;
    qint64 max = LLONG_MAX;
    bool holds(qint64 t) const { return !active || (t >= min && t <= max); }
};

// The bound of two local date-times, either of which may be invalid (no bound on that side).
TimeBound timeBoundOf(const QDateTime &min, const QDateTime &max);
// Milliseconds, rounded down also before 1970.
qint64 msOfNs(qint64 ns);
qint64 steadyNs();
SearchHit::Kind hitKindOf(rv::platform::NodeKind type);

// A folder waiting for a worker: opened by whoever queued it, walked by whoever takes it.
struct SearchTask
{
    rv::platform::Fd fd;
    rv::platform::NodeStat st;
    QByteArray path;   // with a trailing "/"
    int found = 0;     // found folders at or above this one
};

} // namespace rv::search

// A plain record of shared state: the workers read the options and counters directly, and
// the two mutexes say who may touch the rest.
struct FileSearchEngine::Run
{
    SearchOptions options;
    rv::platform::NameMasks masks;
    FileSearchEngine::Observer observer;
    rv::search::TimeBound created, written, accessed;
    unsigned detailWants = 0;   // rv::platform::DetailWant flags
    bool needStat = false;      // a size or date bound needs each candidate's details
    bool hasHomeTrash = false;
    quint64 homeTrashDev = 0;
    quint64 homeTrashIno = 0;
    qint64 intervalNs = 400000000;
    int workers = 1;            // threads walking at once

    std::atomic<bool> cancel{false};

    std::mutex queueMutex;      // guards queue and busy
    std::condition_variable queueWake;
    std::deque<rv::search::SearchTask> queue;
    int busy = 0;
    std::atomic<int> idle{0};

    std::mutex resultMutex;     // guards pending; also serialises the observer's calls
    std::vector<SearchHit> pending;
    std::atomic<qint64> lastHandover{0};

    std::atomic<qint64> totalFiles{0}, entries{0}, unreadable{0};
    std::atomic<int> live{0};
    std::atomic<bool> finished{false};
    std::vector<std::thread> threads;

    Run(const SearchOptions &o, FileSearchEngine::Observer obs);

    // Hands 'batch' (when not empty) to 'found', then 'progressPath' (when given) to
    // 'progress'. The caller holds resultMutex.
    void deliver(std::vector<SearchHit> &&batch, const QByteArray *progressPath);
    // Queues a folder for the next idle worker.
    void offer(rv::search::SearchTask task);
    // One worker: takes tasks until none is left and no worker may make more, then the last
    // worker out calls finish().
    void workerMain();
    // Hands over what is left and calls 'finished', once.
    void finish();
};
