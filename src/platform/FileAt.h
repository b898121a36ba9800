#pragma once
// Files reached through directory descriptors: entry names are bytes (a name that is not
// valid UTF-8 is acted upon by its real bytes) and every call is relative to an open folder,
// given as its descriptor 'dir' (a walk's folder, or an Fd's), so a tree deeper than the
// system's path limit can still be walked and changed. Symbolic links are never followed: a
// link is an entry of its own.
//
// Every function returns false (or an invalid Fd) on failure and leaves the OS error number
// in errno; errorText() turns it into a message. Safe to call from any thread.
#include "FileStatus.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

namespace rv::platform {

struct FolderEntry
{
    QByteArray name;
    NodeKind type = NodeKind::Other;
};

// The entries of 'dir' in the order the system gives them, "." and ".." left out, hidden
// ones included. False when the folder cannot be read (the list then holds what was read).
bool listFolder(int dir, QList<FolderEntry> &entries);
inline bool listFolder(const Fd &dir, QList<FolderEntry> &entries)
{
    return listFolder(dir.get(), entries);
}

// Adds the owner's write permission (and, for folders, read and search) so that the entry can
// be overwritten, listed and emptied. Links are left alone.
bool makeOwnerWritable(int dir, const QByteArray &name, NodeKind type);

// Direct I/O (O_DIRECT) wants buffers, offsets and lengths aligned to the device's block;
// 4096 covers every block size in use.
inline constexpr qint64 kDirectIoAlignment = 4096;
// 'bytes' rounded up to a whole number of aligned blocks.
inline constexpr qint64 roundUpForDirectIo(qint64 bytes)
{
    return (bytes + kDirectIoAlignment - 1) / kDirectIoAlignment * kDirectIoAlignment;
}

// Opens the regular file 'name' of 'dir' for reading and writing. With 'direct' the writes
// bypass the page cache (O_DIRECT); when the filesystem refuses that, the file is opened
// buffered and *direct is set to false. Fails (ELOOP, EINVAL) on a link or anything that is
// not a regular file: a device node or a pipe is never opened for writing.
Fd openRegularForWrite(int dir, const QByteArray &name, bool *direct);
// Creates 'name' in 'dir' (it must not exist) for reading and writing, same 'direct' rule.
Fd createExclusive(int dir, const QByteArray &name, bool *direct);
// Turns direct I/O on an open descriptor off (for a write the filesystem refuses unaligned).
bool clearDirect(const Fd &fd);

// The parts of a regular file of 'size' bytes that hold data, as [start, end) byte ranges in
// order: a sparse file's holes are left out (they own no block on the disk). Where the
// filesystem cannot tell, the whole file is one range. False and errno when the query fails.
bool dataRanges(const Fd &fd, qint64 size, QList<QPair<qint64, qint64>> &ranges);

// pwrite until 'length' bytes are written or an error; returns the bytes written, -1 on an
// error before the first byte. Fewer than 'length' bytes leave the reason in errno (ENOSPC for
// a write that returns 0: the device is full).
qint64 writeAt(const Fd &fd, const char *data, qint64 length, qint64 offset);
// Reads up to 'length' bytes at 'offset'; -1 on error.
qint64 readAt(const Fd &fd, char *data, qint64 length, qint64 offset);
bool syncData(const Fd &fd);
bool truncateTo(const Fd &fd, qint64 size);
// Sets the access and modification times (seconds since the epoch, UTC).
bool setTimes(const Fd &fd, qint64 secondsSinceEpoch);
// Sets the times of a link itself.
bool setTimesAt(int dir, const QByteArray &name, qint64 secondsSinceEpoch);

// A moment as the system keeps file times: seconds since the epoch (UTC) and nanoseconds.
struct FileTime
{
    qint64 seconds = 0;
    long nanoseconds = 0;
};
// Sets the modification time of the entry 'name' of 'dir', leaving its access time as it is.
// A regular file is opened for writing first (never truncated), so that a file closed to
// writing keeps its time: one without any write bit (read-only, also for the administrator,
// EACCES), on a read-only volume (EROFS) or being run (ETXTBSY). A link gets its own time,
// never its target's; pipes and devices are dated without being opened. A folder fails with
// EISDIR: folders take setFolderTimesAt.
bool setModificationTimeAt(int dir, const char *name, FileTime when);
// Sets the access and modification times of the folder 'name' of 'dir' (a link is not
// followed: ENOTDIR). Its content is left alone.
bool setFolderTimesAt(int dir, const char *name, FileTime when);


struct FsFacts
{
    qint64 blockSize = 1;      // allocation unit (f_frsize), at least 1
    qint64 available = -1;     // bytes this user can still fill; -1 when unknown
    qint64 free = -1;          // free bytes, the part kept for the administrator included
    qint64 nameMax = 255;      // longest name in bytes
    bool valid = false;
};
FsFacts filesystemFacts(int fd);
inline FsFacts filesystemFacts(const Fd &fd)
{
    return filesystemFacts(fd.get());
}

// True when the process may create entries in the folder.
bool canWriteFolder(int dir);

// Takes an exclusive advisory lock on the open file or folder 'fd' without waiting; it holds
// until every descriptor sharing that open file is closed (a killed process drops it). False
// with errno EWOULDBLOCK when another open file holds it, in this process or another.
bool tryLockExclusive(const Fd &fd);

// The longest path the system accepts in one call, in bytes (PATH_MAX).
int pathLimit();

// The last OS error (errno) as a text.
QString errorText();
int lastError();

} // namespace rv::platform
