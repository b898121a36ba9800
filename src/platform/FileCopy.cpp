/*
 * Copies entries of a tree at the system-call level: it opens sources without following links,
 * creates targets exclusively, writes in full, copies owner, mode and times, and renames without
 * replacing. ContentCopier moves one file's data in chunks. start() resets the per-file counters
 * and picks a method. Each next() call then copies up to maxBytes. On the first failing chunk the
 * method steps down from copy_file_range to sendfile to read/write. For a sparse source, holes are
 * skipped on both sides and the target is truncated to the full size at the end. The copier's
 * buffer and its memory of a refusing device outlive each start().
 */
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

// Chunk size of the read/write fallback; its buffer is allocated on first use and kept for every
// later file.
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
    // Read once per process; an owner is copied only when the source's uid or gid differs from
    // these.
    static const uid_t euid = ::geteuid();
    static const gid_t egid = ::getegid();
    return st.uid != euid || st.gid != egid;
}

// A refused owner matters only where keeping owners is expected to work.
int ownerError(int result)
{
    static const bool privileged = ::geteuid() == 0;
    return result != 0 && privileged ? errno : 0;
}

int firstError(int error, int result)
{
    // Keeps the earliest error: with error 0 and a failed call it returns errno, and an error
    // already set wins over later ones.
    return error != 0 || result == 0 ? error : errno;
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
    // O_NOFOLLOW makes a link fail (ELOOP) instead of opening its target; O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    return ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

int createFileAt(int dir, const char *name)
{
    // Starts as 0600, less the umask, and O_EXCL fails with EEXIST if the name exists;
    // copyAttributes can set the source's bits afterwards.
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
        // errno is set here too, so the caller and errno agree.
        if (w == 0)   // nothing written and no error: the device takes no more
            return errno = ENOSPC;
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
    // Keeps only the file-type bits of the source mode, with owner read/write; rdev matters for
    // device nodes.
    return ::mknodat(dir, name, (mode_t(like.mode) & ~mode_t(07777)) | 0600, dev_t(like.rdev)) == 0;
}

int copyAttributes(int fd, const NodeStat &from)
{
    int error = 0;
    // Owner before mode: a chown can clear set-user-ID and set-group-ID bits, and the chmod after
    // it puts them back.
    if (ownedByOthers(from))
        error = ownerError(::fchown(fd, from.uid, from.gid));
    error = firstError(error, ::fchmod(fd, mode_t(from.mode) & 07777));
    struct timespec times[2];
    timesOf(from, times);
    return firstError(error, ::futimens(fd, times));
}

int copyAttributesAt(int dir, const char *name, const NodeStat &from)
{
    int error = 0;
    if (ownedByOthers(from))
        error = ownerError(::fchownat(dir, name, from.uid, from.gid, AT_SYMLINK_NOFOLLOW));
    // A link has no mode of its own to set, and fchmodat with flag 0 would act on its target.
    if (from.kind != NodeKind::Link)
        error = firstError(error, ::fchmodat(dir, name, mode_t(from.mode) & 07777, 0));
    struct timespec times[2];
    timesOf(from, times);
    return firstError(error, ::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW));
}

bool renameNoReplace(int fromDir, const char *from, int toDir, const char *to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // Without RENAME_NOREPLACE support, the no-replace rule is kept by an existence check (links
    // not followed) before a plain rename.
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from, toDir, to) == 0;
}

std::uint64_t mountIdOf(int fd)
{
    struct statx stx;
    // 0 when statx fails or the kernel does not report a mount ID.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) != 0
        || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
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
    // A source device that refused copy_file_range on an earlier file goes straight to sendfile.
    m_method = sourceDevice == m_noCopyRangeFrom ? Method::SendFile : Method::CopyRange;
    m_done = 0;
    m_copied = 0;
    m_sparse = false;
    m_dataEnd = -1;
}

void ContentCopier::start(const NodeStat &source)
{
    start(source.device);
    // Blocks are 512-byte units; a file holding fewer than its size needs has holes.
    m_sparse = source.isFile() && source.size > 0 && source.blocks * 512 < source.size;
    m_size = source.size;
}

qint64 ContentCopier::next(int in, int out, qint64 maxBytes)
{
    return m_sparse ? nextSparse(in, out, maxBytes) : copyBlock(in, out, maxBytes);
}

// Both descriptors are kept at the same offset: a hole is passed over on both sides, and the
// copy's size is set at the end, so that a hole at the end stays one too.
qint64 ContentCopier::nextSparse(int in, int out, qint64 maxBytes)
{
    const qint64 at = m_done;
    // Example: size 100, data 0–40, then a hole. Call 1 finds data at 0 and a hole at 40, copies
    // 40 and returns 40. Call 2 gets ENXIO, truncates the target to 100 and returns 60. Call 3
    // returns 0.
    if (at >= m_dataEnd) {
        const off_t data = ::lseek(in, off_t(at), SEEK_DATA);
        if (data < 0 && errno != ENXIO)
            return -1;
        if (data < 0 || data >= m_size) {   // only a hole is left
            if (::ftruncate(out, off_t(m_size)) != 0)
                return -1;
            const qint64 passed = m_size - at;
            m_done = m_size;   // the next call finds no data either and returns 0
            return passed;
        }
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || ::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0)
            return -1;
        m_dataEnd = qMin<qint64>(hole, m_size);
        m_done = data;
    }
    // 0 here: the source shrank under the copy, and ends where the reading stopped.
    const qint64 n = copyBlock(in, out, qMin(maxBytes, m_dataEnd - m_done));
    // The count includes any hole skipped before the data, so progress adds up to the file's size.
    return n <= 0 ? n : m_done - at;
}

qint64 ContentCopier::copyBlock(int in, int out, qint64 maxBytes)
{
    for (;;) {
        ssize_t n = 0;
        if (m_method == Method::CopyRange) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(maxBytes), 0);
            // The method changes only before the first byte, so no data is written twice. A
            // refusal between different devices is remembered for later files from that source
            // device.
            if (n < 0 && m_copied == 0
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF)) {
                if (m_sourceDevice != m_targetDevice)
                    m_noCopyRangeFrom = m_sourceDevice;
                m_method = Method::SendFile;
                continue;
            }
            // Some pseudo filesystems report a size of 0 and let only read() see the data.
            if (n == 0 && m_copied == 0) {
                m_method = Method::ReadWrite;
                continue;
            }
        } else if (m_method == Method::SendFile) {
            n = ::sendfile(out, in, nullptr, size_t(maxBytes));
            if (n < 0 && m_copied == 0 && (errno == EINVAL || errno == ENOSYS)) {
                m_method = Method::ReadWrite;
                continue;
            }
        } else {
            if (!m_buffer)
                m_buffer = std::make_unique<char[]>(kReadWriteBlock);
            n = ::read(in, m_buffer.get(), size_t(qMin(maxBytes, kReadWriteBlock)));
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
        if (n > 0) {
            m_done += n;
            m_copied += n;
        }
        // Bytes copied this call; 0 at the end of the source; -1 with errno on failure.
        return n;
    }
}

} // namespace rv::platform
