/*
 * Reads a folder's whole listing with getdents64 into one growing buffer and hands out entries
 * that point into it. It also wraps statx, openat and fstatat for an entry's details, for reading
 * a small file and for the volume-top test. read() fills the buffer completely before it parses
 * anything, because a reallocation would move every name taken earlier. The buffer and the entry
 * vector are cleared rather than freed, so their capacity carries over to the next read.
 */
#include "FolderScan.h"

#include "DirReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// Each getdents64 call is given at least this much room; the buffer doubles when less is left.
constexpr size_t kReadChunk = 64 * 1024;

// Example: 2 s and 5 ns give 2000000005. A qint64 holds about 292 years of nanoseconds on either
// side of the epoch.
qint64 nsOf(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool statxDetails(int dirfd, const char *name, unsigned wants, EntryDetails &details)
{
    // Type, mode, size and modification time are always requested; access and birth times are
    // requested only when the caller wants them.
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
    if (wants & DetailAccess)
        mask |= STATX_ATIME;
    if (wants & DetailCreation)
        mask |= STATX_BTIME;
    struct statx stx;
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &stx) != 0)
        return false;
    details.type = kindOfMode(stx.stx_mode);
    details.size = qint64(stx.stx_size);
    details.modifiedNs = nsOf(stx.stx_mtime);
    details.accessedNs = (wants & DetailAccess) ? nsOf(stx.stx_atime) : 0;
    // The system may leave STATX_BTIME out of the mask it returns even when it was asked for, so
    // hasCreated rests on what came back.
    details.hasCreated = (wants & DetailCreation) && (stx.stx_mask & STATX_BTIME);
    details.createdNs = details.hasCreated ? nsOf(stx.stx_btime) : 0;
    return true;
}

} // namespace

FolderScan::FolderScan() = default;
FolderScan::~FolderScan() = default;

bool FolderScan::read(int dirfd)
{
    m_entries.clear();
    m_selfInode = 0;
    size_t used = 0;
    bool readable = true;
    for (;;) {
        // Each call gets at least kReadChunk free bytes. The first growth gives 256 KiB, then 512
        // KiB and so on, and the bytes already read are copied across.
        if (m_arenaSize - used < kReadChunk) {
            const size_t grown = std::max(m_arenaSize * 2, 4 * kReadChunk);
            auto bigger = std::make_unique<char[]>(grown);
            if (used)
                std::memcpy(bigger.get(), m_arena.get(), used);
            m_arena = std::move(bigger);
            m_arenaSize = grown;
        }
        const ssize_t n = ::getdents64(dirfd, m_arena.get() + used, m_arenaSize - used);
        // An error after some bytes were read still yields true with those bytes; an error on the
        // very first call yields false.
        if (n < 0) {
            readable = used > 0;
            break;
        }
        if (n == 0)
            break;
        used += size_t(n);
    }
    // The names point into the arena, which no longer moves once the whole folder is in.
    for (size_t at = 0; at < used;) {
        const auto *d = reinterpret_cast<const struct dirent64 *>(m_arena.get() + at);
        at += d->d_reclen;
        const char *name = d->d_name;
        const size_t length = std::strlen(name);
        // "." and ".." are never listed, but "." still supplies the folder's own inode.
        if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) {
            if (length == 1)
                m_selfInode = quint64(d->d_ino);
            continue;
        }
        m_entries.push_back(Entry{name, length, quint64(d->d_ino), kindOfDirentType(d->d_type)});
    }
    return readable;
}

bool detailsAt(int dirfd, const char *name, unsigned wants, EntryDetails &details)
{
    return statxDetails(dirfd, name, wants, details);
}

bool detailsOfPath(const char *path, unsigned wants, EntryDetails &details)
{
    return statxDetails(AT_FDCWD, path, wants, details);
}

bool readSmallFileAt(int dirfd, const char *name, qint64 maxBytes, std::string &text)
{
    text.clear();
    // Non-blocking: a pipe under that name must not hold the caller.
    const int file = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return false;
    bool ok = false;
    struct stat st;
    if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
        text.resize(size_t(st.st_size));
        const ssize_t n = ::read(file, text.data(), text.size());
        ok = n >= 0;
        text.resize(n > 0 ? size_t(n) : 0);
    }
    // The errno left by openat, fstat or read is kept across close(), which could overwrite it.
    const int saved = errno;
    ::close(file);
    errno = saved;
    return ok;
}

bool isVolumeTop(int dirfd)
{
    struct stat self, parent;
    return ::fstat(dirfd, &self) == 0 && ::fstatat(dirfd, "..", &parent, 0) == 0
           && (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino);
}

} // namespace rv::platform
