/*
 * start builds a Run that owns the queue, the counters and the worker threads. stop sets the Run's
 * cancel flag and wakes waiting workers. wait joins the workers and copies the counters out before
 * the Run is freed. The count accessors read the live Run while one exists, and the copies after
 * it is freed. searchTree drives one engine to its end and gathers every batch into a summary.
 */
#include "FileSearch.h"

#include "FolderScan.h"
#include "SearchRun.h"

#include <QFile>

using namespace rv::search;

bool SearchHit::readDetails()
{
    // Set before the read, so a failed read is not tried again.
    hasDetails = true;
    rv::platform::EntryDetails details;
    const QByteArray path = folder + name;
    if (!rv::platform::detailsOfPath(path.constData(), rv::platform::DetailBasic, details))
        return false;
    size = kind == Folder ? 0 : details.size;
    modified = msOfNs(details.modifiedNs);
    return true;
}

QByteArray SearchHit::fullPath() const
{
    QByteArray path = folder + name;
    if (kind == Folder)
        path += '/';
    return path;
}

FileSearchEngine::FileSearchEngine() = default;

FileSearchEngine::~FileSearchEngine()
{
    stop();
}

void FileSearchEngine::start(const QString &folder, const SearchOptions &options, Observer observer)
{
    stop();
    m_run = std::make_unique<Run>(options, std::move(observer));
    Run &run = *m_run;
    // The interval in milliseconds becomes nanoseconds: the default 400 gives 400000000.
    run.intervalNs = qint64(m_interval.count()) * 1000000;
    run.lastHandover.store(steadyNs());
    // An empty folder means "/", and a trailing slash is added, so "/home/a" becomes "/home/a/".
    QByteArray root = folder.isEmpty() ? QByteArray("/") : QFile::encodeName(folder);
    if (!root.endsWith('/'))
        root += '/';
    rv::platform::Fd fd(rv::platform::openDir(root));
    rv::platform::NodeStat st;
    if (fd.isValid() && rv::platform::statOf(fd.get(), st))
        run.queue.push_back(SearchTask{std::move(fd), st, root, 0});
    else
        run.unreadable.store(1);
    int workers = m_workers;
    if (workers <= 0)
        workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    run.workers = workers;
    run.live.store(workers);
    for (int i = 0; i < workers; ++i)
        run.threads.emplace_back([&run] { run.workerMain(); });
}

void FileSearchEngine::stop()
{
    if (!m_run)
        return;
    {
        // Setting the flag under the queue mutex means a worker cannot test it and then start
        // waiting on queueWake after notify_all has already passed.
        std::lock_guard lock(m_run->queueMutex);
        m_run->cancel.store(true);
    }
    m_run->queueWake.notify_all();
    wait();
}

void FileSearchEngine::wait()
{
    if (!m_run)
        return;
    for (std::thread &thread : m_run->threads)
        thread.join();
    // The counters are copied before the Run goes, so the accessors still answer after the search.
    m_lastTotal.store(m_run->totalFiles.load());
    m_lastEntries.store(m_run->entries.load());
    m_lastUnreadable.store(m_run->unreadable.load());
    m_run.reset();
}

bool FileSearchEngine::hasFinished() const
{
    return !m_run || m_run->finished.load();
}

qint64 FileSearchEngine::totalFileCount() const
{
    return m_run ? m_run->totalFiles.load() : m_lastTotal.load();
}

qint64 FileSearchEngine::entriesExamined() const
{
    return m_run ? m_run->entries.load() : m_lastEntries.load();
}

qint64 FileSearchEngine::unreadableFolders() const
{
    return m_run ? m_run->unreadable.load() : m_lastUnreadable.load();
}

SearchSummary searchTree(const QString &folder, const SearchOptions &options, int workers)
{
    SearchSummary summary;
    std::mutex mutex;
    FileSearchEngine engine;
    engine.setWorkerCount(workers);
    FileSearchEngine::Observer observer;
    observer.found = [&](std::vector<SearchHit> &&batch) {
        // found runs on worker threads, and the lock guards the summary's vector. The first batch
        // is moved in whole; later ones are appended.
        std::lock_guard lock(mutex);
        if (summary.hits.empty())
            summary.hits = std::move(batch);
        else
            std::move(batch.begin(), batch.end(), std::back_inserter(summary.hits));
    };
    engine.start(folder, options, std::move(observer));
    engine.wait();
    summary.totalFileCount = engine.totalFileCount();
    summary.entriesExamined = engine.entriesExamined();
    return summary;
}
