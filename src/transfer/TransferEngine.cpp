#include "TransferEngine.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

struct SplitPath
{
    QByteArray parent;
    QByteArray name;
};

// "/a/b/" → {"/a", "b"}; "/a" → {"/", "a"}; "/" → {"/", ""}.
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

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray childPath(const QByteArray &parent, const QByteArray &name)
{
    QByteArray path;
    path.reserve(parent.size() + name.size() + 1);
    path += parent;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

// The names of a folder, "." and ".." left out. The descriptor stays the caller's.
bool readNames(int dirFd, std::vector<QByteArray> &names, int *error)
{
    const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        *error = errno;
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names.emplace_back(n);
    }
    *error = errno;
    ::closedir(dir);
    return *error == 0;
}

bool isDir(const struct stat &st) { return S_ISDIR(st.st_mode); }

} // namespace

// One paste or trash run: the counters, the progress throttle and the walks.
class TTransferEngine::Run
{
public:
    Run(const std::atomic<bool> &cancel, const ProgressFn &progress,
        std::chrono::milliseconds interval)
        : m_cancel(cancel), m_progressFn(progress), m_interval(interval), m_euid(::geteuid()),
          m_egid(::getegid())
    {
    }

    TransferResult result;

    bool cancelled()
    {
        if (!result.cancelled && m_cancel.load(std::memory_order_relaxed))
            result.cancelled = true;
        return result.cancelled;
    }

    void report(bool force = false)
    {
        if (!m_progressFn)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_lastReport < m_interval)
            return;
        m_lastReport = now;
        m_progress.currentItem = QFile::decodeName(m_current);
        m_progressFn(m_progress);
    }

    void setCurrent(const QByteArray &path)
    {
        m_current = path;
        report();
    }

    void fail(const QByteArray &path, int error)
    {
        QString reason;
        switch (error) {
        case TransferError::FileInTheWay:
            reason = QStringLiteral("un fichier du même nom existe dans la cible");
            break;
        case TransferError::FolderInTheWay:
            reason = QStringLiteral("un dossier du même nom existe dans la cible");
            break;
        case TransferError::SocketNotCopied:
            reason = QStringLiteral("une prise (socket) ne se copie pas");
            break;
        default:
            reason = errorText(error);
        }
        result.errors.append({QFile::decodeName(path), reason, error});
    }

    void itemDone()
    {
        ++result.items;
        ++m_progress.itemsDone;
    }

    // Totals before the run: entries and bytes of file content below an item.
    void count(int parentFd, const QByteArray &name, const struct stat &st, const QByteArray &path);
    void countOne() { ++m_progress.itemsTotal; }

    struct Pending;
    bool copyEntry(int srcDir, const QByteArray &name, const struct stat &st, int dstDir,
                   const struct stat *existing, const QByteArray &path, bool move,
                   Pending &pending);
    bool moveEntry(int srcDir, const QByteArray &name, const struct stat &st, int dstDir,
                   const struct stat *existing, const QByteArray &path, Pending &pending);
    void setTargetDevice(dev_t device) { m_targetDev = device; }

private:
    bool copyFolder(int srcDir, const QByteArray &name, const struct stat &st, int dstDir,
                    bool exists, const QByteArray &path, bool move);
    bool mergeMove(int srcDir, const QByteArray &name, int dstDir, const QByteArray &path);
    bool copyFile(int srcDir, const QByteArray &name, const struct stat &st, int dstDir,
                  bool exists, const QByteArray &path);
    bool copyOther(int srcDir, const QByteArray &name, const struct stat &st, int dstDir,
                   bool exists, const QByteArray &path);
    int copyData(int in, int out, const struct stat &st);
    int openPartFile(int dstDir, QByteArray *name);
    QByteArray partName();
    void keepOwner(int fd, const struct stat &st)
    {
        if (st.st_uid != m_euid || st.st_gid != m_egid)
            (void)::fchown(fd, st.st_uid, st.st_gid);   // refused unless allowed: the copy stays ours
    }

    enum class Method { CopyRange, SendFile, ReadWrite };

    const std::atomic<bool> &m_cancel;
    const ProgressFn &m_progressFn;
    const std::chrono::milliseconds m_interval;
    TransferProgress m_progress;
    QByteArray m_current;
    std::chrono::steady_clock::time_point m_lastReport{};
    uid_t m_euid;
    gid_t m_egid;
    unsigned m_partCounter = 0;
    dev_t m_targetDev = 0;
    // The source device whose copies to the target refused copy_file_range: later files from
    // it go straight to sendfile. Only a shortcut: sendfile works wherever the guess is wrong.
    dev_t m_noCopyRangeFrom = dev_t(-1);
    std::unique_ptr<char[]> m_buffer;
};

// The sources of a folder's moved files, deleted together once their copies are on the disk:
// one syncfs for a batch costs far less than one fdatasync per small file.
struct TTransferEngine::Run::Pending
{
    Pending(TTransferEngine::Run &run, int srcDir, int dstDir, const QByteArray &srcPath)
        : run(run), srcDir(srcDir), dstDir(dstDir), srcPath(srcPath)
    {
    }
    ~Pending() { flush(); }

    void add(const QByteArray &name, qint64 size)
    {
        names.push_back(name);
        bytes += size;
        if (names.size() >= 1000 || bytes >= 256LL * 1024 * 1024)
            flush();
    }

    // Returns false when a source could not be deleted. A cancelled run keeps its sources.
    bool flush()
    {
        if (names.empty())
            return true;
        bool ok = true;
        if (run.cancelled()) {
            names.clear();
            return false;
        }
        if (::syncfs(dstDir) != 0) {
            const int error = errno;
            for (const QByteArray &name : names)
                run.fail(childPath(srcPath, name), error);
            ok = false;
        } else {
            for (const QByteArray &name : names) {
                if (::unlinkat(srcDir, name.constData(), 0) != 0) {
                    run.fail(childPath(srcPath, name), errno);
                    ok = false;
                }
            }
        }
        names.clear();
        bytes = 0;
        return ok;
    }

    TTransferEngine::Run &run;
    int srcDir;
    int dstDir;
    QByteArray srcPath;   // the folder holding the sources, for messages
    std::vector<QByteArray> names;
    qint64 bytes = 0;
};

void TTransferEngine::Run::count(int parentFd, const QByteArray &name, const struct stat &st,
                                 const QByteArray &path)
{
    ++m_progress.itemsTotal;
    if (S_ISREG(st.st_mode))
        m_progress.bytesTotal += st.st_size;
    if (!isDir(st) || cancelled())
        return;
    setCurrent(path);
    UniqueFd dir(::openat(parentFd, name.constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<QByteArray> names;
    int error = 0;
    if (!dir.isValid() || !readNames(dir.get(), names, &error))
        return;   // the copy meets the same error and reports it
    for (const QByteArray &child : names) {
        struct stat cst;
        if (::fstatat(dir.get(), child.constData(), &cst, AT_SYMLINK_NOFOLLOW) == 0)
            count(dir.get(), child, cst, childPath(path, child));
    }
}

bool TTransferEngine::Run::copyEntry(int srcDir, const QByteArray &name, const struct stat &st,
                                     int dstDir, const struct stat *existing,
                                     const QByteArray &path, bool move, Pending &pending)
{
    if (cancelled())
        return false;
    if (existing && isDir(*existing) != isDir(st)) {
        fail(path, isDir(st) ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    if (isDir(st)) {
        if (!copyFolder(srcDir, name, st, dstDir, existing != nullptr, path, move))
            return false;
        if (move && ::unlinkat(srcDir, name.constData(), AT_REMOVEDIR) != 0) {
            fail(path, errno);
            return false;
        }
        return true;
    }
    const bool ok = S_ISREG(st.st_mode)
        ? copyFile(srcDir, name, st, dstDir, existing != nullptr, path)
        : copyOther(srcDir, name, st, dstDir, existing != nullptr, path);
    if (ok && move)
        pending.add(name, st.st_size);
    return ok;
}

bool TTransferEngine::Run::moveEntry(int srcDir, const QByteArray &name, const struct stat &st,
                                     int dstDir, const struct stat *existing,
                                     const QByteArray &path, Pending &pending)
{
    if (cancelled())
        return false;
    if (existing && isDir(*existing) != isDir(st)) {
        fail(path, isDir(st) ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    if (::renameat(srcDir, name.constData(), dstDir, name.constData()) == 0) {
        itemDone();
        if (S_ISREG(st.st_mode))
            m_progress.bytesDone += st.st_size;
        return true;
    }
    const int error = errno;
    if (error == EXDEV)
        return copyEntry(srcDir, name, st, dstDir, existing, path, true, pending);
    if (isDir(st) && existing && (error == ENOTEMPTY || error == EEXIST))
        return mergeMove(srcDir, name, dstDir, path);
    fail(path, error);
    return false;
}

// Moves the content of a folder into the folder of the same name in the target, item by
// item, then removes the emptied source folder.
bool TTransferEngine::Run::mergeMove(int srcDir, const QByteArray &name, int dstDir,
                                     const QByteArray &path)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd src(::openat(srcDir, name.constData(), flags));
    if (!src.isValid()) {
        fail(path, errno);
        return false;
    }
    UniqueFd dst(::openat(dstDir, name.constData(), flags));
    if (!dst.isValid()) {
        fail(path, errno);
        return false;
    }
    std::vector<QByteArray> names;
    int error = 0;
    if (!readNames(src.get(), names, &error)) {
        fail(path, error);
        return false;
    }
    bool ok = true;
    {
        Pending pending(*this, src.get(), dst.get(), path);
        for (const QByteArray &child : names) {
            const QByteArray sub = childPath(path, child);
            struct stat cst, dstSt;
            if (::fstatat(src.get(), child.constData(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
                fail(sub, errno);
                ok = false;
                continue;
            }
            const bool exists =
                ::fstatat(dst.get(), child.constData(), &dstSt, AT_SYMLINK_NOFOLLOW) == 0;
            if (!moveEntry(src.get(), child, cst, dst.get(), exists ? &dstSt : nullptr, sub,
                           pending))
                ok = false;
            if (cancelled())
                break;
        }
        ok = pending.flush() && ok;
    }
    if (!ok || cancelled())
        return false;
    if (::unlinkat(srcDir, name.constData(), AT_REMOVEDIR) != 0) {
        fail(path, errno);
        return false;
    }
    itemDone();
    return true;
}

bool TTransferEngine::Run::copyFolder(int srcDir, const QByteArray &name, const struct stat &st,
                                      int dstDir, bool exists, const QByteArray &path, bool move)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd src(::openat(srcDir, name.constData(), flags));
    if (!src.isValid()) {
        fail(path, errno);
        return false;
    }
    std::vector<QByteArray> names;
    int error = 0;
    if (!readNames(src.get(), names, &error)) {
        fail(path, error);
        return false;
    }
    // A new folder stays private to us while it fills; its own mode comes at the end.
    if (!exists && ::mkdirat(dstDir, name.constData(), 0700) != 0) {
        fail(path, errno);
        return false;
    }
    UniqueFd dst(::openat(dstDir, name.constData(), flags));
    if (!dst.isValid()) {
        fail(path, errno);
        return false;
    }
    bool ok = true;
    {
        Pending pending(*this, src.get(), dst.get(), path);
        for (const QByteArray &child : names) {
            const QByteArray sub = childPath(path, child);
            struct stat cst, dstSt;
            if (::fstatat(src.get(), child.constData(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
                fail(sub, errno);
                ok = false;
                continue;
            }
            // A folder we just made holds nothing yet: no need to look.
            const bool childExists =
                exists && ::fstatat(dst.get(), child.constData(), &dstSt, AT_SYMLINK_NOFOLLOW) == 0;
            if (!copyEntry(src.get(), child, cst, dst.get(), childExists ? &dstSt : nullptr, sub,
                           move, pending))
                ok = false;
            if (cancelled())
                break;
        }
        if (move)
            ok = pending.flush() && ok;
    }
    if (!exists) {
        keepOwner(dst.get(), st);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(dst.get(), st.st_mode & 07777) != 0 || ::futimens(dst.get(), times) != 0) {
            fail(path, errno);
            ok = false;
        }
    }
    if (!ok || cancelled())
        return false;
    itemDone();
    return true;
}

QByteArray TTransferEngine::Run::partName()
{
    return QByteArrayLiteral(".rv-") + QByteArray::number(::getpid(), 16) + '-'
        + QByteArray::number(++m_partCounter, 16) + QByteArrayLiteral(".part");
}

// Creates a temporary file beside the one it will replace.
int TTransferEngine::Run::openPartFile(int dstDir, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = partName();
        const int fd = ::openat(dstDir, name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool TTransferEngine::Run::copyFile(int srcDir, const QByteArray &name, const struct stat &st,
                                    int dstDir, bool exists, const QByteArray &path)
{
    UniqueFd in(::openat(srcDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!in.isValid()) {
        fail(path, errno);
        return false;
    }
    // A new file is written under its own name (as cp does); a file that replaces another is
    // written aside and renamed over it only when complete.
    QByteArray writeName = name;
    UniqueFd out;
    if (!exists) {
        out.reset(::openat(dstDir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        exists = !out.isValid() && errno == EEXIST;
    }
    if (exists)
        out.reset(openPartFile(dstDir, &writeName));
    if (!out.isValid()) {
        fail(path, errno);
        return false;
    }
    int error = copyData(in.get(), out.get(), st);
    if (error == 0) {
        keepOwner(out.get(), st);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
            error = errno;
    }
    // Some filesystems (NFS) report a failed write only when the file is closed.
    if (::close(out.release()) != 0 && error == 0)
        error = errno;
    if (error == 0 && writeName != name
        && ::renameat(dstDir, writeName.constData(), dstDir, name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(dstDir, writeName.constData(), 0);
        if (error != ECANCELED)
            fail(path, error);
        return false;
    }
    itemDone();
    return true;
}

// Copies the content block by block: copy_file_range (the kernel copies, or clones on
// filesystems that share extents), else sendfile, else read/write. Returns 0, an errno value,
// or ECANCELED when the cancel flag was seen between blocks.
int TTransferEngine::Run::copyData(int in, int out, const struct stat &st)
{
    Method method = st.st_dev == m_noCopyRangeFrom ? Method::SendFile : Method::CopyRange;
    qint64 done = 0;
    for (;;) {
        if (cancelled())
            return ECANCELED;
        ssize_t n = 0;
        if (method == Method::CopyRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kBlockSize, 0);
            if (n < 0 && done == 0
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF)) {
                if (st.st_dev != m_targetDev)
                    m_noCopyRangeFrom = st.st_dev;
                method = Method::SendFile;
                continue;
            }
            // Some pseudo filesystems report a size of 0 and let only read() see the data.
            if (n == 0 && done == 0) {
                method = Method::ReadWrite;
                continue;
            }
        } else if (method == Method::SendFile) {
            n = ::sendfile(out, in, nullptr, kBlockSize);
            if (n < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS)) {
                method = Method::ReadWrite;
                continue;
            }
        } else {
            if (!m_buffer)
                m_buffer = std::make_unique<char[]>(1024 * 1024);
            n = ::read(in, m_buffer.get(), 1024 * 1024);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, m_buffer.get() + written, n - written);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return errno;
                written += w;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        done += n;
        result.bytes += n;
        m_progress.bytesDone += n;
        report();
    }
}

// Links, pipes and device nodes: made anew, under a temporary name when one is replaced.
bool TTransferEngine::Run::copyOther(int srcDir, const QByteArray &name, const struct stat &st,
                                     int dstDir, bool exists, const QByteArray &path)
{
    QByteArray target;
    if (S_ISLNK(st.st_mode)) {
        target.resize(st.st_size > 0 ? st.st_size + 1 : 4096);
        const ssize_t n = ::readlinkat(srcDir, name.constData(), target.data(), target.size());
        if (n < 0) {
            fail(path, errno);
            return false;
        }
        target.truncate(n);
    } else if (S_ISSOCK(st.st_mode)) {
        fail(path, TransferError::SocketNotCopied);
        return false;
    }
    const auto make = [&](const QByteArray &at) {
        return S_ISLNK(st.st_mode) ? ::symlinkat(target.constData(), dstDir, at.constData())
                                   : ::mknodat(dstDir, at.constData(), (st.st_mode & ~07777) | 0600,
                                               st.st_rdev);
    };
    QByteArray writeName = name;
    int rc = exists ? -1 : make(name);
    if (rc != 0 && (exists || errno == EEXIST)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            writeName = partName();
            rc = make(writeName);
            if (rc == 0 || errno != EEXIST)
                break;
        }
    }
    if (rc != 0) {
        fail(path, errno);
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (st.st_uid != m_euid || st.st_gid != m_egid)
        (void)::fchownat(dstDir, writeName.constData(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    int error = 0;
    if (!S_ISLNK(st.st_mode) && ::fchmodat(dstDir, writeName.constData(), st.st_mode & 07777, 0) != 0)
        error = errno;
    if (error == 0 && ::utimensat(dstDir, writeName.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (error == 0 && writeName != name
        && ::renameat(dstDir, writeName.constData(), dstDir, name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(dstDir, writeName.constData(), 0);
        fail(path, error);
        return false;
    }
    itemDone();
    return true;
}

TTransferEngine::TTransferEngine(const std::atomic<bool> &cancel, ProgressFn progress,
                                 std::chrono::milliseconds reportInterval)
    : m_cancel(cancel), m_progress(std::move(progress)), m_reportInterval(reportInterval)
{
}

TTransferEngine::~TTransferEngine() = default;

TransferResult::Refusal TTransferEngine::checkPaste(const QList<QByteArray> &sources,
                                                    const QByteArray &targetFolder,
                                                    QByteArray *item)
{
    char resolved[PATH_MAX];
    struct stat targetSt;
    if (!::realpath(targetFolder.constData(), resolved) || ::stat(resolved, &targetSt) != 0)
        return TransferResult::Refusal::None;   // the paste itself reports the missing target
    for (const QByteArray &source : sources) {
        struct stat st, parentSt;
        const SplitPath split = splitPath(source);
        if (::lstat(source.constData(), &st) != 0)
            continue;
        if (item)
            *item = source;
        if (split.name.isEmpty())
            return TransferResult::Refusal::IntoOwnSubfolder;   // the root holds every folder
        if (::stat(split.parent.constData(), &parentSt) == 0 && sameNode(parentSt, targetSt))
            return TransferResult::Refusal::OntoItself;
        if (!isDir(st))
            continue;
        // Walk up from the target: meeting the source folder means the target is inside it.
        for (QByteArray up = resolved;; up = splitPath(up).parent) {
            struct stat upSt;
            if (::stat(up.constData(), &upSt) == 0 && sameNode(upSt, st))
                return TransferResult::Refusal::IntoOwnSubfolder;
            if (up == "/" || up.isEmpty() || up == ".")
                break;
        }
    }
    if (item)
        item->clear();
    return TransferResult::Refusal::None;
}

TransferResult TTransferEngine::paste(TransferOperation operation,
                                      const QList<QByteArray> &sources,
                                      const QByteArray &targetFolder)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    QByteArray refused;
    run.result.refusal = checkPaste(sources, targetFolder, &refused);
    if (run.result.refusal != TransferResult::Refusal::None) {
        run.result.refusedItem = QFile::decodeName(refused);
        return run.result;
    }
    UniqueFd target(::open(targetFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat targetSt;
    if (!target.isValid() || ::fstat(target.get(), &targetSt) != 0) {
        run.fail(targetFolder, errno);
        return run.result;
    }
    const bool move = operation == TransferOperation::Move;
    run.setTargetDevice(targetSt.st_dev);

    struct Item
    {
        QByteArray path;
        SplitPath split;
        struct stat st;
    };
    std::vector<Item> items;
    for (const QByteArray &source : sources) {
        Item item{source, splitPath(source), {}};
        if (::lstat(source.constData(), &item.st) != 0) {
            run.fail(source, errno);
            continue;
        }
        // What a rename will move at once needs no counting; a copy is weighed first so that
        // the window can tell the time left.
        if (move && item.st.st_dev == targetSt.st_dev)
            run.countOne();
        else
            run.count(AT_FDCWD, source, item.st, source);
        items.push_back(std::move(item));
        if (run.cancelled())
            return run.result;
    }

    for (const Item &item : items) {
        if (run.cancelled())
            break;
        UniqueFd parent(::open(item.split.parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isValid()) {
            run.fail(item.path, errno);
            continue;
        }
        struct stat existing;
        const bool exists = ::fstatat(target.get(), item.split.name.constData(), &existing,
                                      AT_SYMLINK_NOFOLLOW) == 0;
        Run::Pending pending(run, parent.get(), target.get(), item.split.parent);
        if (move)
            run.moveEntry(parent.get(), item.split.name, item.st, target.get(),
                          exists ? &existing : nullptr, item.path, pending);
        else
            run.copyEntry(parent.get(), item.split.name, item.st, target.get(),
                          exists ? &existing : nullptr, item.path, false, pending);
    }
    run.report(true);
    return run.result;
}

TransferResult TTransferEngine::trash(const QList<QByteArray> &items, const TrashFn &trash)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    for (int i = 0; i < items.size(); ++i)
        run.countOne();
    for (const QByteArray &item : items) {
        if (run.cancelled())
            break;
        run.setCurrent(item);
        const QString reason = trash(item);
        if (reason.isEmpty())
            run.itemDone();
        else
            run.result.errors.append({QFile::decodeName(item), reason, 0});
    }
    run.report(true);
    return run.result;
}
