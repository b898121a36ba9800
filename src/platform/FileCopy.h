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

// Gives the open node the owner (when the system allows it: a refusal is not an error, the
// copy then stays ours), the permission bits and the access and modification times of 'from'.
// 0 or the error number.
int copyAttributes(int fd, const NodeStat &from);
// The same for 'name' in 'dir', a link itself included (a link has no permission bits).
int copyAttributesAt(int dir, const char *name, const NodeStat &from);

// The id of the running process.
qint64 processId();

// Copies file content block by block: copy_file_range (the kernel copies, or clones on
// filesystems that share extents), else sendfile, else read/write. One copier serves a
// whole run: it remembers a source filesystem whose copies to the target refused the
// fastest way, so that later files from it skip the attempt.
class ContentCopier
{
public:
    ContentCopier();
    ~ContentCopier();
    ContentCopier(const ContentCopier &) = delete;
    ContentCopier &operator=(const ContentCopier &) = delete;

    void setTargetDevice(std::uint64_t device) { m_targetDevice = device; }
    // Starts a new file whose source lies on 'sourceDevice'.
    void start(std::uint64_t sourceDevice);
    // Copies the next block of at most 'maxBytes' from 'in' to 'out' (both at their current
    // offsets): the bytes copied, 0 at the end of the file, -1 and errno on error.
    qint64 next(int in, int out, qint64 maxBytes);

private:
    enum class Method : std::uint8_t { CopyRange, SendFile, ReadWrite };

    Method m_method = Method::CopyRange;
    qint64 m_done = 0;
    std::uint64_t m_sourceDevice = 0;
    std::uint64_t m_targetDevice = 0;
    std::uint64_t m_noCopyRangeFrom = ~std::uint64_t(0);
    std::unique_ptr<char[]> m_buffer;
};

} // namespace rv::platform
