#include "FileAt.h"

#include "DirReader.h"
#include "RepeatedWrite.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// Opens a regular file only: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a pipe from
// blocking the open, and the fstat check refuses whatever else was there (a device, a pipe).
Fd openChecked(int dirfd, const char *name, int flags)
{
    Fd fd(::openat(dirfd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.isValid())
        return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return Fd();
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return Fd();
    }
    // Back to blocking writes for a regular file (O_NONBLOCK is meaningless there, but keep
    // the descriptor plain).
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Fd openWithDirectFallback(int dirfd, const char *name, int flags, bool *direct)
{
    if (direct && *direct) {
        Fd fd = openChecked(dirfd, name, flags | O_DIRECT);
        if (fd.isValid() || errno != EINVAL)
            return fd;
        *direct = false;   // tmpfs and a few others refuse O_DIRECT with EINVAL
        if (flags & O_EXCL)
            flags &= ~(O_CREAT | O_EXCL);   // the failed open may have created it already
        Fd again = openChecked(dirfd, name, flags);
        if (!again.isValid() && errno == ENOENT && (flags & O_CREAT) == 0)
            return openChecked(dirfd, name, flags | O_CREAT | O_EXCL);
        return again;
    }
    return openChecked(dirfd, name, flags);
}

} // namespace

bool listFolder(int dir, QList<FolderEntry> &entries)
{
    // From the start, whatever an earlier listing of the same descriptor read.
    if (::lseek(dir, 0, SEEK_SET) < 0)
        return false;
    DirReader reader(dir);
    DirEntry e;
    while (reader.next(e)) {
        FolderEntry entry;
        entry.name = e.name;
        entry.type = e.type;
        if (e.type == NodeKind::Unknown) {
            NodeStat st;
            entry.type = statAt(dir, e.name.constData(), st) ? st.kind : NodeKind::Other;
        }
        entries.append(entry);
    }
    if (reader.error() == 0)
        return true;
    errno = reader.error();
    return false;
}

bool makeOwnerWritable(int dir, const QByteArray &name, NodeKind type)
{
    if (type != NodeKind::File && type != NodeKind::Folder)
        return true;
    NodeStat st;
    if (!statAt(dir, name.constData(), st) || st.kind != type)
        return false;
    const unsigned permissions = st.mode & 07777;
    const unsigned wanted = type == NodeKind::Folder ? (S_IRWXU) : (S_IRUSR | S_IWUSR);
    if ((permissions & wanted) == wanted)
        return true;
    return ::fchmodat(dir, name.constData(), permissions | wanted, 0) == 0;
}

Fd openRegularForWrite(int dir, const QByteArray &name, bool *direct)
{
    return openWithDirectFallback(dir, name.constData(), O_RDWR, direct);
}

Fd createExclusive(int dir, const QByteArray &name, bool *direct)
{
    return openWithDirectFallback(dir, name.constData(), O_RDWR | O_CREAT | O_EXCL,
                                  direct);
}

bool clearDirect(const Fd &fd)
{
    const int flags = ::fcntl(fd.get(), F_GETFL);
    return flags >= 0 && ::fcntl(fd.get(), F_SETFL, flags & ~O_DIRECT) == 0;
}

qint64 writeAt(const Fd &fd, const char *data, qint64 length, qint64 offset)
{
    return writeRepeatedAt(fd, data, length, length, offset);   // the data once
}

bool dataRanges(const Fd &fd, qint64 size, QList<QPair<qint64, qint64>> &ranges)
{
    ranges.clear();
    qint64 offset = 0;
    while (offset < size) {
        const off_t start = ::lseek(fd.get(), off_t(offset), SEEK_DATA);
        if (start < 0) {
            if (errno == ENXIO)
                return true;   // nothing but a hole up to the end
            if (errno != EINVAL)
                return false;
            ranges = {{0, size}};   // no hole query on this filesystem: all of it is data
            return true;
        }
        off_t end = ::lseek(fd.get(), start, SEEK_HOLE);
        if (end < 0)
            return false;
        end = qMin<qint64>(end, size);
        if (end > start)
            ranges.append({qint64(start), qint64(end)});
        offset = end > start ? qint64(end) : qint64(start) + 1;
    }
    return true;
}

qint64 readAt(const Fd &fd, char *data, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd.get(), data + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool syncData(const Fd &fd)
{
    return ::fdatasync(fd.get()) == 0;
}

bool truncateTo(const Fd &fd, qint64 size)
{
    return ::ftruncate(fd.get(), off_t(size)) == 0;
}

bool setTimes(const Fd &fd, qint64 secondsSinceEpoch)
{
    const timespec times[2] = {{time_t(secondsSinceEpoch), 0}, {time_t(secondsSinceEpoch), 0}};
    return ::futimens(fd.get(), times) == 0;
}

bool setTimesAt(int dir, const QByteArray &name, qint64 secondsSinceEpoch)
{
    const timespec times[2] = {{time_t(secondsSinceEpoch), 0}, {time_t(secondsSinceEpoch), 0}};
    return ::utimensat(dir, name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool setModificationTimeAt(int dir, const char *name, FileTime when)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.seconds), when.nanoseconds}};
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Links, pipes and device nodes are never opened: opening a device may act on it.
    if (!S_ISREG(st.st_mode))
        return ::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW) == 0;
    // The administrator may open anything for writing: the missing write bits are what makes
    // a file read-only here.
    if ((st.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    const Fd fd = openChecked(dir, name, O_WRONLY);
    return fd.isValid() && ::futimens(fd.get(), times) == 0;
}

bool setFolderTimesAt(int dir, const char *name, FileTime when)
{
    const timespec moment{time_t(when.seconds), when.nanoseconds};
    const timespec times[2] = {moment, moment};
    const Fd fd(openDirAt(dir, name));
    return fd.isValid() && ::futimens(fd.get(), times) == 0;
}

FsFacts filesystemFacts(int fd)
{
    FsFacts facts;
    struct statvfs sv;
    if (::fstatvfs(fd, &sv) != 0)
        return facts;
    const qint64 unit = sv.f_frsize ? qint64(sv.f_frsize) : qint64(sv.f_bsize);
    facts.blockSize = unit > 0 ? unit : 1;
    facts.available = qint64(sv.f_bavail) * facts.blockSize;
    facts.free = qint64(sv.f_bfree) * facts.blockSize;
    facts.nameMax = sv.f_namemax > 0 ? qint64(sv.f_namemax) : 255;
    facts.valid = true;
    return facts;
}

bool canWriteFolder(int dir)
{
    return ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool tryLockExclusive(const Fd &fd)
{
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

int pathLimit()
{
    return PATH_MAX;
}

QString errorText()
{
    return errorText(errno);
}

// errorText(int) lives with the directory reader.

int lastError()
{
    return errno;
}

} // namespace rv::platform
