#include "FileSearch.h"

#include "DirReader.h"
#include "FolderScan.h"
#include "UserDirs.h"

#include <QFile>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace {

using rv::platform::Fd;
using rv::platform::NodeKind;

// Descriptors a worker keeps open along its path; deeper folders are reopened by name from
// the nearest open one when the walk comes back to them.
constexpr int kMaxOpenPerWorker = 48;
// Entries between two looks at the clock.
constexpr int kClockStride = 64;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Bound
{
    bool active = false;
    qint64 min = LLONG_MIN;   // nanoseconds since the epoch, UTC
    qint64 max = LLONG_MAX;
    bool holds(qint64 t) const { return !active || (t >= min && t <= max); }
};

Bound boundOf(const QDateTime &min, const QDateTime &max)
{
    Bound b;
    if (min.isValid()) {
        b.active = true;
        b.min = min.toMSecsSinceEpoch() * 1000000;
    }
    if (max.isValid()) {
        b.active = true;
        b.max = max.toMSecsSinceEpoch() * 1000000;
    }
    return b;
}

// Milliseconds, rounded down also before 1970.
qint64 msOfNs(qint64 ns)
{
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

SearchHit::Kind kindOf(NodeKind type)
{
    switch (type) {
    case NodeKind::Folder: return SearchHit::Folder;
    case NodeKind::File: return SearchHit::File;
    case NodeKind::Link: return SearchHit::Link;
    default: return SearchHit::Other;
    }
}

bool isTopTrashName(const char *name, size_t length)
{
    if (length < 6 || std::memcmp(name, ".Trash", 6) != 0)
        return false;
    if (length == 6)
        return true;
    if (name[6] != '-' || length == 7)
        return false;
    for (size_t i = 7; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

struct Task
{
    Fd fd;
    QByteArray path;   // with a trailing "/"
    int found = 0;     // found folders at or above this one
};

} // namespace

bool SearchHit::readDetails()
{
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

struct FileSearchEngine::Run
{
    SearchOptions options;
    SearchMasks masks;
    FileSearchEngine::Observer observer;
    Bound created, written, accessed;
    unsigned detailWants = rv::platform::DetailBasic;
    bool needStat = false;   // a size or date bound needs each candidate's details
    bool hasHomeTrash = false;
    quint64 homeTrashDev = 0;
    quint64 homeTrashIno = 0;
    qint64 intervalNs = 400000000;

    std::atomic<bool> cancel{false};

    std::mutex queueMutex;
    std::condition_variable queueWake;
    std::deque<Task> queue;
    int busy = 0;
    std::atomic<int> idle{0};

    std::mutex resultMutex;   // also serialises the observer's calls
    std::vector<SearchHit> pending;
    std::atomic<qint64> lastHandover{0};

    std::atomic<qint64> totalFiles{0}, entries{0}, unreadable{0};
    std::atomic<int> live{0};
    std::atomic<bool> finished{false};
    std::vector<std::thread> threads;

    Run(const SearchOptions &o, FileSearchEngine::Observer obs)
        : options(o), masks(o.Filter, o.AutoWildcard), observer(std::move(obs))
    {
        created = boundOf(o.CreationDateMin, o.CreationDateMax);
        written = boundOf(o.LastWriteDateMin, o.LastWriteDateMax);
        accessed = boundOf(o.AccessDateMin, o.AccessDateMax);
        if (created.active)
            detailWants |= rv::platform::DetailCreation;
        if (accessed.active)
            detailWants |= rv::platform::DetailAccess;
        needStat = created.active || written.active || accessed.active || o.MinFileSize > 0 || o.MaxFileSize >= 0;
        rv::platform::NodeStat trash;
        if (rv::platform::statPath(QFile::encodeName(rv::platform::dataHome() + QStringLiteral("/Trash")), trash)
            && trash.isFolder()) {
            hasHomeTrash = true;
            homeTrashDev = trash.device;
            homeTrashIno = trash.inode;
        }
    }

    void deliver(std::vector<SearchHit> &&batch, const QByteArray *progressPath)
    {
        if (!batch.empty() && observer.found)
            observer.found(std::move(batch));
        if (progressPath && observer.progress)
            observer.progress(*progressPath);
    }

    void workerMain();
    void finish();
};

namespace {

// One worker's walk of the tasks it takes.
class Walker
{
public:
    explicit Walker(FileSearchEngine::Run &run) : r(run) {}
    ~Walker() { closeAll(); }

    void walk(Task task);
    void flush();

private:
    struct Sub
    {
        QByteArray name;
        bool hit = false;
    };
    struct Frame
    {
        Fd fd;
        QByteArray path;   // with a trailing "/"
        QByteArray name;   // relative to the frame below
        std::vector<Sub> subs;
        size_t next = 0;
        int found = 0;
        bool pending() const { return next < subs.size(); }
    };

    void loadHiddenList(int fd);
    void examine(Frame &frame);
    bool isTrash(int fd, const char *name, size_t length, quint64 ino, bool &topKnown, bool &isTop);
    bool record(int fd, const QByteArray &folder, const char *name, size_t length, NodeKind type);
    void maybeHandover(const QByteArray &folder, const char *name, size_t length);
    int ensureOpen(size_t index);
    void noteOpened(size_t keep);
    void closeFrame(Frame &frame);
    void closeAll();
    void donate();

    FileSearchEngine::Run &r;
    std::vector<Frame> m_frames;
    int m_open = 0;
    rv::platform::FolderScan m_scan;
    std::unordered_set<std::string> m_hidden;
    std::vector<SearchHit> m_local;
    int m_sinceClock = 0;
};

// Names listed one per line in a folder's ".hidden" file are hidden like dot names, as the
// desktop's file managers show them.
void Walker::loadHiddenList(int fd)
{
    m_hidden.clear();
    std::string text;
    if (!rv::platform::readSmallFileAt(fd, ".hidden", 1 << 20, text))
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            m_hidden.insert(text.substr(start, end - start));
        start = end + 1;
    }
}

bool Walker::isTrash(int fd, const char *name, size_t length, quint64 ino, bool &topKnown, bool &isTop)
{
    if (length == 5 && r.hasHomeTrash && ino == r.homeTrashIno && std::memcmp(name, "Trash", 5) == 0) {
        rv::platform::NodeStat info;
        return rv::platform::statAt(fd, name, info) && info.device == r.homeTrashDev
               && info.inode == r.homeTrashIno;
    }
    if (!isTopTrashName(name, length))
        return false;
    if (!topKnown) {
        topKnown = true;
        isTop = rv::platform::isVolumeTop(fd);
    }
    return isTop;
}

bool Walker::record(int fd, const QByteArray &folder, const char *name, size_t length, NodeKind type)
{
    const bool isDir = type == NodeKind::Folder;
    if (!r.needStat) {
        SearchHit hit;
        hit.folder = folder;
        hit.name = QByteArray(name, qsizetype(length));
        hit.kind = kindOf(type);
        if (!isDir)
            r.totalFiles.fetch_add(1, std::memory_order_relaxed);
        m_local.push_back(std::move(hit));
        return true;
    }
    rv::platform::EntryDetails details;
    if (!rv::platform::detailsAt(fd, name, r.detailWants, details))
        return false;
    const qint64 size = isDir ? 0 : details.size;
    if (size < r.options.MinFileSize)
        return false;
    if (r.options.MaxFileSize >= 0 && size > r.options.MaxFileSize)
        return false;
    if (!r.written.holds(details.modifiedNs))
        return false;
    if (r.accessed.active && !r.accessed.holds(details.accessedNs))
        return false;
    if (r.created.active) {
        // Where the file system keeps no creation time, no creation bound can be shown to hold.
        if (!details.hasCreated || !r.created.holds(details.createdNs))
            return false;
    }
    SearchHit hit;
    hit.folder = folder;
    hit.name = QByteArray(name, qsizetype(length));
    hit.size = size;
    hit.modified = msOfNs(details.modifiedNs);
    hit.kind = kindOf(details.type);
    hit.hasDetails = true;
    if (!isDir)
        r.totalFiles.fetch_add(1, std::memory_order_relaxed);
    m_local.push_back(std::move(hit));
    return true;
}

void Walker::flush()
{
    if (m_local.empty())
        return;
    std::lock_guard lock(r.resultMutex);
    if (r.pending.empty())
        r.pending.swap(m_local);
    else
        std::move(m_local.begin(), m_local.end(), std::back_inserter(r.pending));
    m_local.clear();
}

void Walker::maybeHandover(const QByteArray &folder, const char *name, size_t length)
{
    const qint64 now = steadyNs();
    if (now - r.lastHandover.load(std::memory_order_relaxed) < r.intervalNs)
        return;
    flush();
    std::lock_guard lock(r.resultMutex);
    if (now - r.lastHandover.load(std::memory_order_relaxed) < r.intervalNs)
        return;   // another worker has just handed over
    // The clock restarts on every report, results or not, so a long fruitless walk reports
    // its progress every interval instead of after every entry.
    r.lastHandover.store(now, std::memory_order_relaxed);
    std::vector<SearchHit> batch;
    batch.swap(r.pending);
    QByteArray path = folder;
    path.append(name, qsizetype(length));
    r.deliver(std::move(batch), &path);
}

void Walker::examine(Frame &frame)
{
    const int fd = frame.fd.get();
    const SearchOptions &o = r.options;
    if (!m_scan.read(fd))
        r.unreadable.fetch_add(1, std::memory_order_relaxed);
    const std::vector<rv::platform::FolderScan::Entry> &entries = m_scan.entries();
    bool useHidden = false;
    if (!o.IncludeHidden) {
        for (const auto &entry : entries) {
            if (entry.length == 7 && std::memcmp(entry.name, ".hidden", 7) == 0) {
                loadHiddenList(fd);
                useHidden = !m_hidden.empty();
                break;
            }
        }
    }
    bool topKnown = false, isTop = false;
    qint64 examined = 0, files = 0;
    QByteArray fullName;
    for (const auto &entry : entries) {
        const char *name = entry.name;
        const size_t length = entry.length;
        if (r.cancel.load(std::memory_order_relaxed))
            break;
        ++examined;
        NodeKind type = entry.type;
        if (type == NodeKind::Unknown) {
            rv::platform::NodeStat st;
            if (!rv::platform::statAt(fd, name, st))
                continue;
            type = st.kind;
        }
        const bool isDir = type == NodeKind::Folder;
        if (isDir && isTrash(fd, name, length, entry.inode, topKnown, isTop))
            continue;
        if (!isDir)
            ++files;
        const bool hidden = name[0] == '.' || (useHidden && m_hidden.count(std::string(name, length)));
        if (!hidden || o.IncludeHidden) {
            bool hit = false;
            if (o.FilesAndFolders == 2 || (o.FilesAndFolders == 1) == isDir) {
                bool named;
                if (o.UseFullPathWhenComparing) {
                    fullName = frame.path;
                    fullName.append(name, qsizetype(length));
                    named = r.masks.matches(fullName);
                } else {
                    named = r.masks.matches(name, length);
                }
                hit = named && record(fd, frame.path, name, length, type);
            }
            if (isDir && o.RecursiveSearch)
                frame.subs.push_back(Sub{QByteArray(name, qsizetype(length)), hit});
        }
        if (++m_sinceClock >= kClockStride) {
            m_sinceClock = 0;
            maybeHandover(frame.path, name, length);
        }
    }
    r.entries.fetch_add(examined, std::memory_order_relaxed);
    if (frame.found > 0 && files > 0)
        r.totalFiles.fetch_add(files * frame.found, std::memory_order_relaxed);
    flush();
}

void Walker::closeFrame(Frame &frame)
{
    if (frame.fd.isValid()) {
        frame.fd.reset();
        --m_open;
    }
}

void Walker::closeAll()
{
    for (Frame &frame : m_frames)
        closeFrame(frame);
    m_frames.clear();
}

// Keeps at most kMaxOpenPerWorker descriptors: closes the lowest ones above the task's root
// (which stays open as the anchor every reopen starts from), never 'keep' or the top.
void Walker::noteOpened(size_t keep)
{
    for (size_t i = 1; m_open > kMaxOpenPerWorker && i + 1 < m_frames.size(); ++i) {
        if (i != keep)
            closeFrame(m_frames[i]);
    }
}

int Walker::ensureOpen(size_t index)
{
    if (m_frames[index].fd.isValid())
        return m_frames[index].fd.get();
    size_t from = index;
    while (from > 0 && !m_frames[from].fd.isValid())
        --from;
    int at = m_frames[from].fd.get();
    if (at < 0)
        return -1;
    Fd reached;   // the folder reached so far below 'from'; each step closes the one before
    for (size_t k = from + 1; k <= index; ++k) {
        Fd next(rv::platform::openDirAt(at, m_frames[k].name.constData()));
        if (!next.isValid())
            return -1;
        reached = std::move(next);
        at = reached.get();
    }
    m_frames[index].fd = std::move(reached);
    ++m_open;
    noteOpened(index);
    return at;
}

// Gives the pending subfolder nearest the top of this worker's part to an idle worker.
void Walker::donate()
{
    if (r.idle.load(std::memory_order_relaxed) == 0)
        return;
    const size_t top = m_frames.size() - 1;
    const size_t limit = std::min(m_frames.size(), size_t(64));
    for (size_t k = 0; k < limit; ++k) {
        Frame &frame = m_frames[k];
        if (!frame.pending())
            continue;
        if (k == top && frame.subs.size() - frame.next < 2)
            return;   // keep the last piece of work for ourselves
        const int parent = ensureOpen(k);
        if (parent < 0)
            return;
        Frame &f = m_frames[k];
        const Sub &sub = f.subs[f.next++];
        Fd fd(rv::platform::openDirAt(parent, sub.name.constData()));
        if (!fd.isValid()) {
            r.unreadable.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        Task task{std::move(fd), f.path + sub.name + '/', f.found + (sub.hit ? 1 : 0)};
        {
            std::lock_guard lock(r.queueMutex);
            r.queue.push_back(std::move(task));
        }
        r.queueWake.notify_one();
        return;
    }
}

void Walker::walk(Task task)
{
    m_frames.clear();
    Frame root;
    root.fd = std::move(task.fd);
    root.path = std::move(task.path);
    root.found = task.found;
    m_frames.push_back(std::move(root));
    ++m_open;
    examine(m_frames.back());
    while (!m_frames.empty() && !r.cancel.load(std::memory_order_relaxed)) {
        if (!m_frames.back().pending()) {
            closeFrame(m_frames.back());
            m_frames.pop_back();
            continue;
        }
        donate();
        const size_t top = m_frames.size() - 1;
        if (!m_frames[top].pending())
            continue;
        const int parent = ensureOpen(top);
        Frame &frame = m_frames[top];
        const Sub sub = frame.subs[frame.next++];
        if (parent < 0) {
            frame.next = frame.subs.size();
            r.unreadable.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        Fd fd(rv::platform::openDirAt(parent, sub.name.constData()));
        if (!fd.isValid()) {
            r.unreadable.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // A parent with nothing left to walk needs no descriptor any more.
        if (top > 0 && !frame.pending())
            closeFrame(frame);
        Frame child;
        child.fd = std::move(fd);
        child.path = frame.path + sub.name + '/';
        child.name = sub.name;
        child.found = frame.found + (sub.hit ? 1 : 0);
        m_frames.push_back(std::move(child));
        ++m_open;
        noteOpened(m_frames.size() - 1);
        examine(m_frames.back());
    }
    closeAll();
    flush();
}

} // namespace

void FileSearchEngine::Run::workerMain()
{
    {
        Walker walker(*this);
        for (;;) {
            Task task;
            {
                std::unique_lock lock(queueMutex);
                while (queue.empty() && busy > 0 && !cancel.load()) {
                    idle.fetch_add(1);
                    queueWake.wait(lock);
                    idle.fetch_sub(1);
                }
                if (cancel.load() || queue.empty()) {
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
    if (live.fetch_sub(1) == 1)
        finish();
}

void FileSearchEngine::Run::finish()
{
    {
        std::lock_guard lock(queueMutex);
        queue.clear();   // closes the folders no worker took
    }
    std::lock_guard lock(resultMutex);
    std::vector<SearchHit> batch;
    batch.swap(pending);
    deliver(std::move(batch), nullptr);
    if (observer.finished)
        observer.finished();
    finished.store(true);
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
    run.intervalNs = qint64(m_interval.count()) * 1000000;
    run.lastHandover.store(steadyNs());
    QByteArray root = folder.isEmpty() ? QByteArray("/") : QFile::encodeName(folder);
    if (!root.endsWith('/'))
        root += '/';
    Fd fd(rv::platform::openDir(root));
    if (fd.isValid())
        run.queue.push_back(Task{std::move(fd), root, 0});
    else
        run.unreadable.store(1);
    int workers = m_workers;
    if (workers <= 0)
        workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    run.live.store(workers);
    for (int i = 0; i < workers; ++i)
        run.threads.emplace_back([&run] { run.workerMain(); });
}

void FileSearchEngine::stop()
{
    if (!m_run)
        return;
    {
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
        std::lock_guard lock(mutex);
        std::move(batch.begin(), batch.end(), std::back_inserter(summary.hits));
    };
    engine.start(folder, options, std::move(observer));
    engine.wait();
    summary.totalFileCount = engine.totalFileCount();
    summary.entriesExamined = engine.entriesExamined();
    return summary;
}
