#include "SearchWalker.h"

#include <cstring>

using namespace rv::search;
using rv::platform::Fd;
using rv::platform::NodeKind;
using rv::platform::NodeStat;

namespace {

// Descriptors a worker keeps open along its path at most (fewer under a low limit on open
// files); shallower folders are reopened when the walk climbs back to them.
constexpr int kMaxOpenPerWorker = 48;
// Entries between two looks at the clock.
constexpr int kClockStride = 64;
// Levels of a task searched for a subfolder to give away.
constexpr int kDonationDepth = 64;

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

} // namespace

SearchWalker::SearchWalker(FileSearchEngine::Run &run)
    : m_run(run), m_chain(rv::platform::chainBudget(run.workers, kMaxOpenPerWorker))
{
}

SearchWalker::~SearchWalker() = default;

SearchWalker::Frame &SearchWalker::freshFrame(int depth)
{
    if (m_frames.size() <= size_t(depth))
        m_frames.resize(size_t(depth) + 1);
    Frame &frame = m_frames[size_t(depth)];
    frame.subfolders.clear();
    frame.next = 0;
    return frame;
}

void SearchWalker::walk(SearchTask task)
{
    m_chain.adoptRoot(std::move(task.fd), task.st);
    Frame &root = freshFrame(0);
    root.path = std::move(task.path);
    root.found = task.found;
    readListing();
    examine(root);
    while (!m_run.cancel.load(std::memory_order_relaxed)) {
        const int depth = m_chain.depth();
        if (!m_frames[size_t(depth)].hasPending()) {
            if (depth == 0)
                break;
            climb();
            continue;
        }
        donate();
        if (m_frames[size_t(depth)].hasPending())
            enterNext();
    }
    m_chain.close();
    flush();
}

void SearchWalker::climb()
{
    if (m_chain.leave())
        return;
    // The parent was moved away while the walk was below it: what it had left is out of reach.
    Frame &parent = m_frames[size_t(m_chain.depth())];
    parent.next = parent.subfolders.size();
    m_run.unreadable.fetch_add(1, std::memory_order_relaxed);
}

void SearchWalker::enterNext()
{
    Frame &frame = m_frames[size_t(m_chain.depth())];
    const Subfolder &sub = frame.subfolders[frame.next++];
    Fd fd(m_chain.openSubfolder(sub.name.constData()));
    if (!fd.isValid()) {
        m_run.unreadable.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    QByteArray path = frame.path + sub.name + '/';
    const int found = frame.found + (sub.hit ? 1 : 0);
    const quint64 listedInode = sub.inode;
    // The chain reads the folder's identity only if it comes to need it: most folders of a
    // search cost one open, the reads of their listing and one close.
    m_chain.enterOpened(sub.name.constData(), std::move(fd));
    readListing();
    // Only the root of a mount (its "." numbered apart from the name that leads to it) can be
    // a bind mount of one of its own ancestors, whose files the walk would find again under
    // another path.
    if (m_scan.selfInode() != listedInode && m_chain.repeatsAncestor()) {
        climb();
        return;
    }
    Frame &child = freshFrame(m_chain.depth());   // may move 'frame'
    child.path = std::move(path);
    child.found = found;
    examine(child);
}

void SearchWalker::donate()
{
    if (m_run.idle.load(std::memory_order_relaxed) == 0)
        return;
    const int top = m_chain.depth();
    const int limit = std::min(top, kDonationDepth - 1);
    for (int k = 0; k <= limit; ++k) {
        Frame &frame = m_frames[size_t(k)];
        if (!frame.hasPending())
            continue;
        if (k == top && frame.subfolders.size() - frame.next < 2)
            return;   // keep the last piece of work for ourselves
        const Subfolder &sub = frame.subfolders[frame.next++];
        Fd fd(m_chain.openSubfolderOf(k, sub.name.constData()));
        NodeStat st;
        if (!fd.isValid() || !rv::platform::statOf(fd.get(), st)) {
            m_run.unreadable.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        m_run.offer(SearchTask{std::move(fd), st, frame.path + sub.name + '/', frame.found + (sub.hit ? 1 : 0)});
        return;
    }
}

// Names listed one per line in a folder's ".hidden" file are hidden like dot names, as the
// desktop's file managers show them.
void SearchWalker::loadHiddenList(int fd)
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

bool SearchWalker::isTrash(int fd, const char *name, size_t length, quint64 ino, bool &topKnown, bool &isTop)
{
    if (length == 5 && m_run.hasHomeTrash && ino == m_run.homeTrashIno && std::memcmp(name, "Trash", 5) == 0) {
        NodeStat info;
        return rv::platform::statAt(fd, name, info) && info.device == m_run.homeTrashDev
               && info.inode == m_run.homeTrashIno;
    }
    if (!isTopTrashName(name, length))
        return false;
    if (!topKnown) {
        topKnown = true;
        isTop = rv::platform::isVolumeTop(fd);
    }
    return isTop;
}

bool SearchWalker::record(int fd, const QByteArray &folder, const char *name, size_t length, NodeKind type)
{
    const bool isDir = type == NodeKind::Folder;
    SearchHit hit;
    hit.folder = folder;
    hit.name = QByteArray(name, qsizetype(length));
    hit.kind = hitKindOf(type);
    if (m_run.needStat) {
        rv::platform::EntryDetails details;
        if (!rv::platform::detailsAt(fd, name, m_run.detailWants, details))
            return false;
        const SearchOptions &o = m_run.options;
        const qint64 size = isDir ? 0 : details.size;
        if (size < o.MinFileSize || (o.MaxFileSize >= 0 && size > o.MaxFileSize))
            return false;
        if (!m_run.written.holds(details.modifiedNs))
            return false;
        if (m_run.accessed.active && !m_run.accessed.holds(details.accessedNs))
            return false;
        // Where the file system keeps no creation time, no creation bound can be shown to hold.
        if (m_run.created.active && (!details.hasCreated || !m_run.created.holds(details.createdNs)))
            return false;
        hit.size = size;
        hit.modified = msOfNs(details.modifiedNs);
        hit.kind = hitKindOf(details.type);
        hit.hasDetails = true;
    }
    if (!isDir)
        m_run.totalFiles.fetch_add(1, std::memory_order_relaxed);
    m_local.push_back(std::move(hit));
    return true;
}

void SearchWalker::flush()
{
    if (m_local.empty())
        return;
    std::lock_guard lock(m_run.resultMutex);
    if (m_run.pending.empty())
        m_run.pending.swap(m_local);
    else
        std::move(m_local.begin(), m_local.end(), std::back_inserter(m_run.pending));
    m_local.clear();
}

void SearchWalker::maybeHandover(const QByteArray &folder, const char *name, size_t length)
{
    const qint64 now = steadyNs();
    if (now - m_run.lastHandover.load(std::memory_order_relaxed) < m_run.intervalNs)
        return;
    flush();
    std::lock_guard lock(m_run.resultMutex);
    if (now - m_run.lastHandover.load(std::memory_order_relaxed) < m_run.intervalNs)
        return;   // another worker has just handed over
    // The clock restarts on every report, results or not, so a long fruitless walk reports
    // its progress every interval instead of after every entry.
    m_run.lastHandover.store(now, std::memory_order_relaxed);
    std::vector<SearchHit> batch;
    batch.swap(m_run.pending);
    QByteArray path = folder;
    path.append(name, qsizetype(length));
    m_run.deliver(std::move(batch), &path);
}

void SearchWalker::readListing()
{
    if (!m_scan.read(m_chain.fd()))
        m_run.unreadable.fetch_add(1, std::memory_order_relaxed);
}

void SearchWalker::examine(Frame &frame)
{
    const int fd = m_chain.fd();
    const SearchOptions &o = m_run.options;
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
        if (m_run.cancel.load(std::memory_order_relaxed))
            break;
        ++examined;
        NodeKind type = entry.type;
        if (type == NodeKind::Unknown) {
            NodeStat st;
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
                    named = m_run.masks.matches(fullName);
                } else {
                    named = m_run.masks.matches(name, length);
                }
                hit = named && record(fd, frame.path, name, length, type);
            }
            if (isDir && o.RecursiveSearch)
                frame.subfolders.push_back(Subfolder{QByteArray(name, qsizetype(length)), entry.inode, hit});
        }
        if (++m_sinceClock >= kClockStride) {
            m_sinceClock = 0;
            maybeHandover(frame.path, name, length);
        }
    }
    m_run.entries.fetch_add(examined, std::memory_order_relaxed);
    if (frame.found > 0 && files > 0)
        m_run.totalFiles.fetch_add(files * frame.found, std::memory_order_relaxed);
    flush();
}
