#pragma once
// Copying files, links and special nodes between open folders, with their attributes.
//
// Works on raw descriptors (ints) so that a copy engine can hold its folders as plain
// numbers on its hot path; ownership stays with the caller (an Fd from FileStatus.h).
// Functions that return bool or an int descriptor leave the OS error number in errno on
// failure; those that return an int error give 0 or that number. Safe from any thread.
#include "FileStatus.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace rv::platform {

// The path with every link, "." and ".." resolved; empty (and errno) when it cannot be.
QByteArray canonicalPath(const QByteArray &path);
// Whether the process may read 'path'.
bool canRead(const QByteArray &path);

// Opens the file 'name' of 'dir' for reading; fails on a final link.
int openFileForCopy(int dir, const char *name);
// Creates 'name' in 'dir' for writing, private to us (0600); fails with EEXIST when it exists.
int createFileAt(int dir, const char *name);
// Creates the file 'path' for writing with the usual access (0666 less the umask); fails
// with EEXIST when it exists.
int createNewFile(const QByteArray &path);
// Writes all of 'data'; 0 or the error number.
int writeAll(int fd, const char *data, qint64 size);
// Closes 'fd'; 0 or the error number (some filesystems, NFS, report a failed write only
// here).
int closeChecked(int fd);

// Creates the folder 'path' with the usual access (0777 less the umask).
bool makeFolder(const QByteArray &path);

// Writes every pending change of the filesystem holding 'fd' to the disk.
bool syncFilesystem(int fd);

// Creates 'name' in 'dir' as a link holding 'target'.
bool makeLinkAt(const QByteArray &target, int dir, const char *name);
// Creates 'name' in 'dir' as a node of the kind 'like' is (pipe, device), private to us.
bool makeNodeAt(int dir, const char *name, const NodeStat &like);

// Gives the open node the owner, the permission bits and the access and modification times
// of 'from', each tried even when another failed. 0, or the first error number: a volume
// that keeps no permissions (FAT, many network shares) refuses them. A refused owner counts
// only for a privileged process: for any other user a copy of someone else's file simply
// becomes theirs, as with cp.
int copyAttributes(int fd, const NodeStat &from);
// The same for 'name' in 'dir', a link itself included (a link has no permission bits).
int copyAttributesAt(int dir, const char *name, const NodeStat &from);

// Renames 'from' of 'fromDir' to 'to' of 'toDir' (one filesystem) without ever replacing an
// existing entry: false with EEXIST when 'to' exists, also when it differs only in case on a
// volume that folds case. Where the filesystem has no such rename (FAT and other FUSE
// volumes) the target is looked up first, which a program creating the same name at that
// very moment could beat.
bool renameNoReplace(int fromDir, const char *from, int toDir, const char *to);

// The id of the mount holding the open 'fd' (two bind mounts of one folder differ); 0 when
// the system cannot tell.
std::uint64_t mountIdOf(int fd);

// The id of the running process.
qint64 processId();

// Copies file content block by block: copy_file_range (the kernel copies, or clones on
// filesystems that share extents), else sendfile, else read/write. One copier serves a
// whole run: it remembers a source filesystem whose copies to the target refused the
// fastest way, so that later files from it skip the attempt. A sparse source (fewer blocks
// than its size needs) is copied extent by extent (SEEK_DATA / SEEK_HOLE): its holes stay
// holes in the copy, which takes no more disk than the source.
class ContentCopier
{
public:
    ContentCopier();
    ~ContentCopier();
    ContentCopier(const ContentCopier &) = delete;
    ContentCopier &operator=(const ContentCopier &) = delete;

    void setTargetDevice(std::uint64_t device) { m_targetDevice = device; }
    // Starts a new file whose source lies on 'sourceDevice', as its status tells it.
    void start(std::uint64_t sourceDevice);
    void start(const NodeStat &source);
    // Copies the next block of at most 'maxBytes' from 'in' to 'out' (both at their current
    // offsets): how far the file advanced (data copied plus any hole passed over), 0 at the
    // end of the file, -1 and errno on error.
    qint64 next(int in, int out, qint64 maxBytes);

private:
    enum class Method : std::uint8_t { CopyRange, SendFile, ReadWrite };

    qint64 copyBlock(int in, int out, qint64 maxBytes);
    qint64 nextSparse(int in, int out, qint64 maxBytes);

    Method m_method = Method::CopyRange;
    qint64 m_done = 0;          // where the file stands
    qint64 m_copied = 0;        // bytes really copied: a method may change only before the first
    bool m_sparse = false;
    qint64 m_size = 0;          // of a sparse source: where the copy must end
    qint64 m_dataEnd = -1;      // of a sparse source: end of the extent being copied
    std::uint64_t m_sourceDevice = 0;
    std::uint64_t m_targetDevice = 0;
    std::uint64_t m_noCopyRangeFrom = ~std::uint64_t(0);
    std::unique_ptr<char[]> m_buffer;
};

} // namespace rv::platform
