#include "FileCopy.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

constexpr qint64 kReadWriteBlock = 1024 * 1024;

void timesOf(const NodeStat &st, struct timespec times[2])
{
    times[0].tv_sec = time_t(st.atimeSec);
    times[0].tv_nsec = st.atimeNsec;
    times[1].tv_sec = time_t(st.mtimeSec);
    times[1].tv_nsec = st.mtimeNsec;
}

bool ownedByOthers(const NodeStat &st)
{
    static const uid_t euid = ::geteuid();
    static const gid_t egid = ::getegid();
    return st.uid != euid || st.gid != egid;
}

} // namespace

QByteArray canonicalPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return {};
    return QByteArray(resolved);
}

bool canRead(const QByteArray &path)
{
    return ::access(path.constData(), R_OK) == 0;
}

int openFileForCopy(int dir, const char *name)
{
    return ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

int createFileAt(int dir, const char *name)
{
    return ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int createNewFile(const QByteArray &path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int writeAll(int fd, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size_t(size - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        done += w;
    }
    return 0;
}

int closeChecked(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0777) == 0;
}

bool syncFilesystem(int fd)
{
    return ::syncfs(fd) == 0;
}

bool makeLinkAt(const QByteArray &target, int dir, const char *name)
{
    return ::symlinkat(target.constData(), dir, name) == 0;
}

bool makeNodeAt(int dir, const char *name, const NodeStat &like)
{
    return ::mknodat(dir, name, (mode_t(like.mode) & ~mode_t(07777)) | 0600, dev_t(like.rdev)) == 0;
}

int copyAttributes(int fd, const NodeStat &from)
{
    if (ownedByOthers(from))
        (void)::fchown(fd, from.uid, from.gid);   // refused unless allowed: the copy stays ours
    struct timespec times[2];
    timesOf(from, times);
    if (::fchmod(fd, mode_t(from.mode) & 07777) != 0 || ::futimens(fd, times) != 0)
        return errno;
    return 0;
}

int copyAttributesAt(int dir, const char *name, const NodeStat &from)
{
    if (ownedByOthers(from))
        (void)::fchownat(dir, name, from.uid, from.gid, AT_SYMLINK_NOFOLLOW);
    if (from.kind != NodeKind::Link && ::fchmodat(dir, name, mode_t(from.mode) & 07777, 0) != 0)
        return errno;
    struct timespec times[2];
    timesOf(from, times);
    if (::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return 0;
}

qint64 processId()
{
    return ::getpid();
}

ContentCopier::ContentCopier() = default;
ContentCopier::~ContentCopier() = default;

void ContentCopier::start(std::uint64_t sourceDevice)
{
    m_sourceDevice = sourceDevice;
    m_method = sourceDevice == m_noCopyRangeFrom ? Method::SendFile : Method::CopyRange;
    m_done = 0;
}

qint64 ContentCopier::next(int in, int out, qint64 maxBytes)
{
    for (;;) {
        ssize_t n = 0;
        if (m_method == Method::CopyRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(maxBytes), 0);
            if (n < 0 && m_done == 0
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF)) {
                if (m_sourceDevice != m_targetDevice)
                    m_noCopyRangeFrom = m_sourceDevice;
                m_method = Method::SendFile;
                continue;
            }
            // Some pseudo filesystems report a size of 0 and let only read() see the data.
            if (n == 0 && m_done == 0) {
                m_method = Method::ReadWrite;
                continue;
            }
        } else if (m_method == Method::SendFile) {
            n = ::sendfile(out, in, nullptr, size_t(maxBytes));
            if (n < 0 && m_done == 0 && (errno == EINVAL || errno == ENOSYS)) {
                m_method = Method::ReadWrite;
                continue;
            }
        } else {
            if (!m_buffer)
                m_buffer = std::make_unique<char[]>(kReadWriteBlock);
            n = ::read(in, m_buffer.get(), kReadWriteBlock);
            if (n > 0) {
                const int error = writeAll(out, m_buffer.get(), n);
                if (error != 0) {
                    errno = error;
                    return -1;
                }
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            m_done += n;
        return n;
    }
}

} // namespace rv::platform
