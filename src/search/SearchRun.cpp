/*
 * Builds the state of one search that its workers share. The constructor turns the options into
 * time bounds, detail flags and the identity of the home trash. Each worker then loops in
 * workerMain, taking the folder tasks that offer queues. Results reach the observer through
 * deliver under resultMutex, and the last worker to leave calls finish, which hands over what
 * remains and reports the end.
 */
#include "SearchRun.h"

#include "FolderScan.h"
#include "SearchWalker.h"
#include "UserDirs.h"

#include <QFile>

namespace rv::search {

TimeBound timeBoundOf(const QDateTime &min, const QDateTime &max)
{
    TimeBound b;
    if (min.isValid()) {
        b.active = true;
        // Milliseconds become nanoseconds: one second after the epoch, 1000 ms, gives 1000000000.
        // An invalid side keeps its LLONG_MIN or LLONG_MAX limit.
        b.min = min.toMSecsSinceEpoch() * 1000000;
    }
    if (max.isValid()) {
        b.active = true;
        b.max = max.toMSecsSinceEpoch() * 1000000;
    }
    return b;
}

qint64 msOfNs(qint64 ns)
{
    // Negative values round toward minus infinity: -1 ns gives -((1 + 999999) / 1000000) = -1 ms,
    // where plain division would give 0.
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

SearchHit::Kind hitKindOf(rv::platform::NodeKind type)
{
    switch (type) {
    case rv::platform::NodeKind::Folder: return SearchHit::Folder;
    case rv::platform::NodeKind::File: return SearchHit::File;
    case rv::platform::NodeKind::Link: return SearchHit::Link;
    default: return SearchHit::Other;
    }
}

} // namespace rv::search

using namespace rv::search;

FileSearchEngine::Run::Run(const SearchOptions &o, FileSearchEngine::Observer obs)
    : options(o), masks(o.Filter, o.AutoWildcard), observer(std::move(obs))
{
    created = timeBoundOf(o.CreationDateMin, o.CreationDateMax);
    written = timeBoundOf(o.LastWriteDateMin, o.LastWriteDateMax);
    accessed = timeBoundOf(o.AccessDateMin, o.AccessDateMax);
    if (created.active)
        detailWants |= rv::platform::DetailCreation;
    if (accessed.active)
        detailWants |= rv::platform::DetailAccess;
    // A negative MaxFileSize means no upper size bound, so only a value of zero or more asks for
    // each candidate's details.
    needStat = created.active || written.active || accessed.active || o.MinFileSize > 0 || o.MaxFileSize >= 0;
    rv::platform::NodeStat trash;
    // The walk skips the home trash by its device and inode, so another folder that happens to
    // share its name is still searched.
    if (rv::platform::statPath(QFile::encodeName(rv::platform::dataHome() + QStringLiteral("/Trash")), trash)
        && trash.isFolder()) {
        hasHomeTrash = true;
        homeTrashDev = trash.device;
        homeTrashIno = trash.inode;
    }
}

void FileSearchEngine::Run::deliver(std::vector<SearchHit> &&batch, const QByteArray *progressPath)
{
    if (!batch.empty() && observer.found)
        observer.found(std::move(batch));
    if (progressPath && observer.progress)
        observer.progress(*progressPath);
}

void FileSearchEngine::Run::offer(SearchTask task)
{
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(task));
    }
    queueWake.notify_one();
}

void FileSearchEngine::Run::workerMain()
{
    {
        SearchWalker walker(*this);
        for (;;) {
            SearchTask task;
            {
                std::unique_lock lock(queueMutex);
                // A worker waits only while another is busy, since that one may still offer
                // subfolders. With none busy and the queue empty, the search is done.
                while (queue.empty() && busy > 0 && !cancel.load()) {
                    idle.fetch_add(1);
                    queueWake.wait(lock);
                    idle.fetch_sub(1);
                }
                if (cancel.load() || queue.empty()) {
                    // Wakes every waiting worker so each sees the same end and leaves too.
                    queueWake.notify_all();
                    break;
                }
                task = std::move(queue.front());
                queue.pop_front();
                ++busy;
            }
            walker.walk(std::move(task));
            {
                std::lock_guard lock(queueMutex);
                --busy;
                if (busy == 0 && queue.empty())
                    queueWake.notify_all();
            }
        }
        walker.flush();
    }
    // fetch_sub returns the count before the decrement, so 1 means this was the last worker. Its
    // walker has already flushed and been destroyed.
    if (live.fetch_sub(1) == 1)
        finish();
}

void FileSearchEngine::Run::finish()
{
    {
        std::lock_guard lock(queueMutex);
        queue.clear();   // closes the folders no worker took
    }
    // Holding resultMutex keeps this last delivery and 'finished' from overlapping any handover.
    std::lock_guard lock(resultMutex);
    std::vector<SearchHit> batch;
    batch.swap(pending);
    deliver(std::move(batch), nullptr);
    if (observer.finished)
        observer.finished();
    finished.store(true);
}
