#include "DirReader.h"

#include <QFile>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rv::platform {

namespace {

constexpr long kBufferSize = 64 * 1024;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void fillInfo(const struct stat &st, EntryInfo &info)
{
    info.mode = st.st_mode;
    info.size = st.st_size;
    info.blocks = st.st_blocks;
    info.mtimeNs = nanoseconds(st.st_mtim);
    info.atimeNs = nanoseconds(st.st_atim);
    info.ctimeNs = nanoseconds(st.st_ctim);
    info.uid = st.st_uid;
    info.gid = st.st_gid;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.links = st.st_nlink;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

Fd &Fd::operator=(Fd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

Fd::~Fd()
{
    reset();
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        const int saved = errno;   // a close must not hide the error the caller looks at
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

int openDirAt(int dirfd, const char *name)
{
    return ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

int openDir(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
}

DirReader::DirReader(int dirfd) : m_fd(dirfd), m_buffer(new char[kBufferSize]) {}

DirReader::~DirReader()
{
    delete[] m_buffer;
}

bool DirReader::fill()
{
    const ssize_t got = ::getdents64(m_fd, m_buffer, kBufferSize);
    if (got < 0) {
        m_error = errno;
        return false;
    }
    m_size = got;
    m_pos = 0;
    return got > 0;
}

bool DirReader::nextRaw(const char *&name, unsigned char &type)
{
    for (;;) {
        if (m_pos >= m_size && !fill())
            return false;
        const auto *d = reinterpret_cast<const struct dirent64 *>(m_buffer + m_pos);
        m_pos += d->d_reclen;
        if (isDotOrDotDot(d->d_name))
            continue;
        name = d->d_name;
        type = d->d_type;
        return true;
    }
}

bool DirReader::next(DirEntry &entry)
{
    const char *name = nullptr;
    unsigned char type = 0;
    if (!nextRaw(name, type))
        return false;
    const auto *d = reinterpret_cast<const struct dirent64 *>(name - offsetof(struct dirent64, d_name));
    entry.name = QByteArray(name);
    entry.type = type;
    entry.inode = d->d_ino;
    return true;
}

bool EntryInfo::isDir() const
{
    return S_ISDIR(mode);
}

bool EntryInfo::isLink() const
{
    return S_ISLNK(mode);
}

bool statAt(int dirfd, const char *name, EntryInfo &info)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    fillInfo(st, info);
    return true;
}

bool isDirectory(const QByteArray &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool statPath(const QByteArray &path, EntryInfo &info)
{
    return statAt(AT_FDCWD, path.constData(), info);
}

bool statFollowAt(int dirfd, const char *name, EntryInfo &info)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, 0) != 0)
        return false;
    fillInfo(st, info);
    return true;
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return n > 0 ? target.left(n) : QByteArray();
}

QString displayName(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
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

QString errorText(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}

// ---------------------------------------------------------------------------------------
// The tree walk.
//
// Each thread walks its part of the tree depth first on directory descriptors. A folder is
// read completely (names, then one fstatat each) before its subfolders are entered, and its
// descriptor stays open only while subfolders remain to be entered. Beyond kMaxOpenDepth
// levels the shallowest open descriptor of the chain is closed and reopened later through
// ".." of its child, checked by device and inode, so a chain of any depth needs a bounded
// number of descriptors. When another thread is idle, a subfolder is handed to it instead of
// being entered locally; that is how both cores share one tree whatever its shape.
namespace {

constexpr int kMaxOpenDepth = 128;

struct WalkShared
{
    explicit WalkShared(const std::atomic<bool> &c, int t) : cancel(c), threads(t) {}
    const std::atomic<bool> &cancel;
    const int threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Fd> queue;
    int busy = 0;
    std::atomic<int> idle{0};
};

struct Frame
{
    Fd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<QByteArray> pending;
    bool abandoned = false;
};

class Walker
{
public:
    explicit Walker(WalkShared &shared) : m_shared(shared) {}

    void walk(Fd root)
    {
        std::vector<Frame> stack;
        stack.push_back(Frame{});
        stack.back().fd = std::move(root);
        readFrame(stack.back());
        while (!stack.empty() && !m_shared.cancel.load(std::memory_order_relaxed)) {
            Frame &top = stack.back();
            if (top.pending.empty() || top.abandoned) {
                leave(stack);
                continue;
            }
            const QByteArray name = std::move(top.pending.back());
            top.pending.pop_back();
            Fd child(openDirAt(top.fd.get(), name.constData()));
            if (!child.isValid()) {
                ++totals.unreadable;
                continue;
            }
            if (offerToIdleThread(child))
                continue;
            stack.push_back(Frame{});
            stack.back().fd = std::move(child);
            readFrame(stack.back());
            if (stack.size() > kMaxOpenDepth) {
                Frame &far = stack[stack.size() - 1 - kMaxOpenDepth];
                if (far.fd.isValid())
                    far.fd.reset();
            }
        }
    }

    TreeTotals totals;

private:
    void readFrame(Frame &frame)
    {
        struct stat self;
        if (::fstat(frame.fd.get(), &self) == 0) {
            frame.device = self.st_dev;
            frame.inode = self.st_ino;
        }
        DirReader reader(frame.fd.get());
        const char *name = nullptr;
        unsigned char type = 0;
        struct stat st;
        while (reader.nextRaw(name, type)) {
            ++totals.entries;
            if (::fstatat(frame.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;   // vanished between the listing and the stat
            totals.usage += qint64(st.st_blocks) * 512;
            if (S_ISDIR(st.st_mode))
                frame.pending.emplace_back(name);
            else
                totals.bytes += st.st_size;
        }
        if (reader.error() != 0)
            ++totals.unreadable;
    }

    // Pops the finished top frame; reopens its parent through ".." when the parent's
    // descriptor was closed to bound the number of open descriptors.
    void leave(std::vector<Frame> &stack)
    {
        Frame done = std::move(stack.back());
        stack.pop_back();
        if (stack.empty())
            return;
        Frame &parent = stack.back();
        if (parent.fd.isValid() || parent.abandoned)
            return;
        if (done.fd.isValid()) {
            parent.fd.reset(openDirAt(done.fd.get(), ".."));
            struct stat st;
            if (parent.fd.isValid() && ::fstat(parent.fd.get(), &st) == 0
                && st.st_dev == parent.device && st.st_ino == parent.inode)
                return;
        }
        // The tree moved under the walk: what is left of this branch is not reachable.
        parent.fd.reset();
        parent.abandoned = true;
        ++totals.unreadable;
    }

    bool offerToIdleThread(Fd &child)
    {
        if (m_shared.threads < 2 || m_shared.idle.load(std::memory_order_relaxed) == 0)
            return false;
        std::lock_guard lock(m_shared.mutex);
        if (int(m_shared.queue.size()) >= m_shared.threads)
            return false;
        m_shared.queue.push_back(std::move(child));
        m_shared.wake.notify_one();
        return true;
    }

    WalkShared &m_shared;
};

void runWorker(WalkShared &shared, Walker &walker)
{
    for (;;) {
        Fd task;
        {
            std::unique_lock lock(shared.mutex);
            ++shared.idle;
            shared.wake.wait(lock, [&] {
                return !shared.queue.empty() || shared.busy == 0
                       || shared.cancel.load(std::memory_order_relaxed);
            });
            --shared.idle;
            if (shared.queue.empty()) {
                shared.wake.notify_all();
                return;
            }
            task = std::move(shared.queue.front());
            shared.queue.pop_front();
            ++shared.busy;
        }
        walker.walk(std::move(task));
        {
            std::lock_guard lock(shared.mutex);
            --shared.busy;
            if (shared.busy == 0 && shared.queue.empty())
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
    threads = std::max(1, threads);
    WalkShared shared(cancel, threads);
    shared.queue.push_back(std::move(fresh));
    std::vector<Walker> walkers(threads, Walker(shared));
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
