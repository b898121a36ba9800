#include "DirReader.h"

#include "FolderChain.h"
#include "Volumes.h"

#include <QFile>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>
#include <unistd.h>
#include <vector>

namespace rv::platform {

namespace {

constexpr long kBufferSize = 64 * 1024;

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The kind of each d_type value (DT_UNKNOWN 0 … DT_WHT 14): one lookup per entry keeps the
// walks' inner loop as short as comparing d_type itself.
constexpr std::array<NodeKind, 16> kKindOfDirentType = [] {
    std::array<NodeKind, 16> kinds{};
    kinds.fill(NodeKind::Other);
    kinds[DT_UNKNOWN] = NodeKind::Unknown;
    kinds[DT_DIR] = NodeKind::Folder;
    kinds[DT_REG] = NodeKind::File;
    kinds[DT_LNK] = NodeKind::Link;
    kinds[DT_SOCK] = NodeKind::Socket;
    return kinds;
}();

} // namespace

NodeKind kindOfDirentType(unsigned char type)
{
    return type < kKindOfDirentType.size() ? kKindOfDirentType[type] : NodeKind::Other;
}

DirReader::DirReader(int dirfd)
    : m_fd(dirfd), m_buffer(new char[kBufferSize]), m_capacity(kBufferSize), m_owned(true)
{
}

DirReader::DirReader(int dirfd, char *buffer, long capacity)
    : m_fd(dirfd), m_buffer(buffer), m_capacity(capacity), m_owned(false)
{
}

DirReader::~DirReader()
{
    if (m_owned)
        delete[] m_buffer;
}

bool DirReader::fill()
{
    const ssize_t got = ::getdents64(m_fd, m_buffer, size_t(m_capacity));
    if (got < 0) {
        m_error = errno;
        return false;
    }
    m_size = got;
    m_pos = 0;
    return got > 0;
}

bool DirReader::nextRaw(const char *&name, NodeKind &type)
{
    for (;;) {
        if (m_pos >= m_size && !fill())
            return false;
        const auto *d = reinterpret_cast<const struct dirent64 *>(m_buffer + m_pos);
        m_pos += d->d_reclen;
        if (isDotOrDotDot(d->d_name))
            continue;
        name = d->d_name;
        type = kindOfDirentType(d->d_type);
        return true;
    }
}

bool DirReader::next(DirEntry &entry)
{
    const char *name = nullptr;
    NodeKind type = NodeKind::Unknown;
    if (!nextRaw(name, type))
        return false;
    const auto *d = reinterpret_cast<const struct dirent64 *>(name - offsetof(struct dirent64, d_name));
    entry.name = QByteArray(name);
    entry.type = type;
    entry.inode = d->d_ino;
    return true;
}

QString displayName(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray fileUri(const QByteArray &path)
{
    return QByteArrayLiteral("file://") + path.toPercentEncoding("/!$&'()*+,=:@");
}

QByteArray joinPath(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith('/'))
        return folder + name;
    QByteArray joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined.append(folder).append('/').append(name);
    return joined;
}

SplitPath splitPath(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    if (path == "/")
        return {path, QByteArray()};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// ---------------------------------------------------------------------------------------
// The tree walk.
//
// Each thread walks its part of the tree depth first on directory descriptors. A folder is
// read completely (names, then one fstatat for each entry that is not a folder) before its
// subfolders are entered, and its descriptor stays open only while subfolders remain to be
// entered. d_type tells folders apart without a stat; a folder's own usage is taken from the
// fstat of its descriptor once it is open. The chain of open folders (FolderChain) holds at
// most kMaxOpenDepth descriptors, so a chain of any depth needs a bounded number of them.
//
// Both threads share the tree from the start: while fewer than kPoolLow opened folders wait
// in the shared pool, a walker puts each subfolder it opens there instead of entering it, and
// a walker that finishes its part takes the next one from the pool. The pool is kept stocked,
// so a thread seldom sleeps; the lock is taken once per folder handed over, never per entry.
namespace {

constexpr int kMaxOpenDepth = 128;
constexpr int kPoolLow = 4;
constexpr long kWalkBufferSize = 128 * 1024;

struct WalkTask
{
    Fd fd;
    NodeStat st;
};

struct WalkShared
{
    explicit WalkShared(const std::atomic<bool> &c, int t) : cancel(c), threads(t) {}
    const std::atomic<bool> &cancel;
    const int threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<WalkTask> pool;
    std::atomic<int> pooled{0};   // pool.size(), read without the lock
    int busy = 0;
    int sleeping = 0;
    // Mounts of kernel interfaces (/proc, /sys, ...) met below the root are not entered:
    // they hold no stored data, and /proc/kcore alone would report the whole address space.
    std::vector<dev_t> kernelDevices;   // read-only once the walk starts

    bool isKernelDevice(dev_t device) const
    {
        return std::find(kernelDevices.begin(), kernelDevices.end(), device) != kernelDevices.end();
    }

    // True the first time a folder identity (device + inode) is met: a folder bound a second
    // time inside the tree (a bind mount) is counted once, like the disk space it takes.
    bool firstVisit(const NodeStat &st)
    {
        std::lock_guard lock(seenMutex);
        return seen.insert({st.device, st.inode}).second;
    }

private:
    struct IdentityHash
    {
        size_t operator()(const std::pair<std::uint64_t, std::uint64_t> &id) const
        {
            return std::hash<std::uint64_t>()(id.second * 0x9E3779B97F4A7C15ull ^ id.first);
        }
    };
    std::mutex seenMutex;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdentityHash> seen;
};

// The subfolders still to enter of one folder of a walker's chain. Frames are reused from one
// folder to the next, so the walk allocates only while its deepest chain or its largest folder
// grows.
struct Frame
{
    std::string names;                 // subfolders still to enter, each ending in '\0'
    std::vector<std::uint32_t> starts; // where each of them begins in 'names'
    bool abandoned = false;

    void addPending(const char *name)
    {
        starts.push_back(std::uint32_t(names.size()));
        names.append(name, std::strlen(name) + 1);
    }
};

class Walker
{
public:
    explicit Walker(WalkShared &shared)
        : m_shared(shared), m_buffer(new char[kWalkBufferSize]), m_chain(kMaxOpenDepth)
    {
    }

    void walk(WalkTask task)
    {
        m_chain.adoptRoot(std::move(task.fd), task.st);
        enter();
        while (m_chain.depth() >= 0 && !m_shared.cancel.load(std::memory_order_relaxed)) {
            Frame &top = m_stack[size_t(m_chain.depth())];
            if (top.starts.empty() || top.abandoned) {
                leave();
                continue;
            }
            const char *name = top.names.data() + top.starts.back();
            top.starts.pop_back();
            WalkTask child;
            child.fd = m_chain.openSubfolder(name);
            if (!child.fd.isValid() || !statOf(child.fd.get(), child.st)) {
                countUnopened(m_chain.fd(), name);
                continue;
            }
            if (child.st.device != m_chain.current().device && m_shared.isKernelDevice(child.st.device))
                continue;
            if (!m_shared.firstVisit(child.st))
                continue;
            totals.usage += child.st.blocks * 512;
            if (handOver(child))
                continue;
            m_chain.enterOpened(name, std::move(child.fd), child.st);
            enter();
        }
        m_chain.close();   // cancelled: close what is still open
    }

    TreeTotals totals;

private:
    // Reads the folder the chain has just entered into a fresh frame.
    void enter()
    {
        if (m_stack.size() == size_t(m_chain.depth()))
            m_stack.emplace_back();
        Frame &frame = m_stack[size_t(m_chain.depth())];
        frame.names.clear();
        frame.starts.clear();
        frame.abandoned = false;
        read(frame);
    }

    void read(Frame &frame)
    {
        const int fd = m_chain.fd();
        DirReader reader(fd, m_buffer.get(), kWalkBufferSize);
        const char *name = nullptr;
        NodeKind type = NodeKind::Unknown;
        struct stat st;
        while (reader.nextRaw(name, type)) {
            ++totals.entries;
            if (type == NodeKind::Folder) {
                frame.addPending(name);
                continue;
            }
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;   // vanished between the listing and the stat
            if (S_ISDIR(st.st_mode)) {   // a file system without d_type
                frame.addPending(name);
                continue;
            }
            totals.usage += qint64(st.st_blocks) * 512;
            totals.bytes += st.st_size;
        }
        if (reader.error() != 0)
            ++totals.unreadable;
    }

    // A subfolder listed but not opened: it counts 0 as unreadable, its own usage still
    // counts; if it has become something else since the listing, it counts as that.
    void countUnopened(int dirfd, const char *name)
    {
        struct stat st;
        if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;   // gone since the listing
        totals.usage += qint64(st.st_blocks) * 512;
        if (S_ISDIR(st.st_mode))
            ++totals.unreadable;
        else
            totals.bytes += st.st_size;
    }

    // Back to the parent of the finished folder. When the tree moved under the walk and the
    // parent is out of reach, what is left of its branch counts as unreadable.
    void leave()
    {
        if (m_chain.depth() == 0) {
            m_chain.close();
            return;
        }
        if (!m_chain.leave()) {
            m_stack[size_t(m_chain.depth())].abandoned = true;
            ++totals.unreadable;
        }
    }

    // Puts an opened subfolder in the shared pool when the pool runs low.
    bool handOver(WalkTask &child)
    {
        if (m_shared.threads < 2 || m_shared.pooled.load(std::memory_order_relaxed) >= kPoolLow)
            return false;
        bool wake = false;
        {
            std::lock_guard lock(m_shared.mutex);
            if (int(m_shared.pool.size()) >= kPoolLow)
                return false;
            m_shared.pool.push_back(std::move(child));
            m_shared.pooled.store(int(m_shared.pool.size()), std::memory_order_relaxed);
            wake = m_shared.sleeping > 0;
        }
        if (wake)
            m_shared.wake.notify_one();
        return true;
    }

    WalkShared &m_shared;
    std::unique_ptr<char[]> m_buffer;
    FolderChain m_chain;
    std::vector<Frame> m_stack;
};

void runWorker(WalkShared &shared, Walker &walker)
{
    for (;;) {
        WalkTask task;
        {
            std::unique_lock lock(shared.mutex);
            ++shared.sleeping;
            shared.wake.wait(lock, [&] {
                return !shared.pool.empty() || shared.busy == 0
                       || shared.cancel.load(std::memory_order_relaxed);
            });
            --shared.sleeping;
            if (shared.pool.empty() || shared.cancel.load(std::memory_order_relaxed)) {
                shared.wake.notify_all();
                return;
            }
            task = std::move(shared.pool.front());
            shared.pool.pop_front();
            shared.pooled.store(int(shared.pool.size()), std::memory_order_relaxed);
            ++shared.busy;
        }
        walker.walk(std::move(task));
        {
            std::lock_guard lock(shared.mutex);
            --shared.busy;
            if (shared.busy == 0 && shared.pool.empty())
                shared.wake.notify_all();
        }
    }
}

} // namespace

TreeTotals measureTreeAt(int dirfd, const std::atomic<bool> &cancel, int threads)
{
    Fd root(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    TreeTotals result;
    if (!root.isValid()) {
        result.unreadable = 1;
        return result;
    }
    // A fresh descriptor on the same folder: a dup would share the reading position.
    Fd fresh(::openat(root.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fresh.isValid()) {
        result.unreadable = 1;
        return result;
    }
    WalkTask first;
    statOf(fresh.get(), first.st);
    first.fd = std::move(fresh);
    threads = std::max(1, threads);
    WalkShared shared(cancel, threads);
    for (const Volume &v : mountedVolumes()) {
        if (isKernelInterface(v.fsType) && v.device != first.st.device)
            shared.kernelDevices.push_back(v.device);
    }
    shared.firstVisit(first.st);
    shared.pool.push_back(std::move(first));
    shared.pooled.store(1);
    std::vector<Walker> walkers;
    walkers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        walkers.emplace_back(shared);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back([&shared, &walker = walkers[i]] { runWorker(shared, walker); });
    runWorker(shared, walkers[0]);
    for (std::thread &t : helpers)
        t.join();
    for (const Walker &w : walkers) {
        result.bytes += w.totals.bytes;
        result.usage += w.totals.usage;
        result.entries += w.totals.entries;
        result.unreadable += w.totals.unreadable;
    }
    return result;
}

TreeTotals measureTree(const QByteArray &path, const std::atomic<bool> &cancel, int threads)
{
    Fd root(openDir(path));
    if (!root.isValid()) {
        TreeTotals none;
        none.unreadable = 1;
        return none;
    }
    return measureTreeAt(root.get(), cancel, threads);
}

} // namespace rv::platform
