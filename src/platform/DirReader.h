#pragma once
// Reading folders by their raw bytes, on directory descriptors.
//
// Names are kept as the bytes the file system holds: a name that is not valid UTF-8 is still
// listed, shown through displayName() (with a replacement character) and acted upon by its
// real bytes. Every call works relative to an open directory, so a tree deeper than PATH_MAX
// can still be walked and measured.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <sys/types.h>

namespace rv::platform {

// An owned file descriptor, closed on destruction.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd();

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Opens a directory for reading without following a final link (O_NOFOLLOW): -1 and errno
// when 'name' is not a directory or cannot be opened. 'dirfd' may be AT_FDCWD.
int openDirAt(int dirfd, const char *name);
// Opens a directory by path, following links (the path names what the user looks at).
int openDir(const QByteArray &path);

// Entry type as d_type gives it (DT_DIR, DT_REG, DT_LNK, ...); DT_UNKNOWN on file systems
// that do not fill it in, where the caller must stat.
struct DirEntry
{
    QByteArray name;
    unsigned char type = 0;
    ino_t inode = 0;
};

// Reads one directory with getdents64 in large blocks. "." and ".." are skipped.
class DirReader
{
public:
    // Reads 'dirfd', which stays owned by the caller and must outlive the reader.
    explicit DirReader(int dirfd);
    // The same on a buffer of the caller's (at least 32 KB), reused from folder to folder
    // where many small folders are read in a row.
    DirReader(int dirfd, char *buffer, long capacity);
    ~DirReader();
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    // Fills 'entry' with the next name; false at the end or on error (see error()).
    bool next(DirEntry &entry);
    // A raw view of the next name, valid until the following call: the fastest way when
    // most names are thrown away after a stat.
    bool nextRaw(const char *&name, unsigned char &type);
    int error() const { return m_error; }

private:
    bool fill();

    int m_fd;
    char *m_buffer;
    long m_capacity;
    bool m_owned;
    long m_size = 0;
    long m_pos = 0;
    int m_error = 0;
};

// What lstat says of one entry.
struct EntryInfo
{
    mode_t mode = 0;
    qint64 size = 0;         // st_size: the logical size
    qint64 blocks = 0;       // st_blocks, in 512-byte units
    qint64 mtimeNs = 0;      // modification time, nanoseconds since the epoch
    qint64 atimeNs = 0;
    qint64 ctimeNs = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    bool isDir() const;
    bool isLink() const;
};

// lstat relative to a directory (AT_SYMLINK_NOFOLLOW). false and errno on failure.
bool statAt(int dirfd, const char *name, EntryInfo &info);
// Whether 'path' is a folder, or a link to one.
bool isDirectory(const QByteArray &path);
// lstat of a path.
bool statPath(const QByteArray &path, EntryInfo &info);
// stat that follows links: what a link points to. false when it dangles.
bool statFollowAt(int dirfd, const char *name, EntryInfo &info);

// The text a symbolic link holds; empty when 'path' is no link.
QByteArray linkTarget(const QByteArray &path);

// The text shown for a name: UTF-8 decoded, invalid bytes as U+FFFD.
QString displayName(const QByteArray &name);
// The bytes of a path typed or shown as text (the locale's file-name encoding, UTF-8 here).
QByteArray nativePath(const QString &path);
// Joins a folder path and a name with exactly one "/".
QByteArray joinPath(const QByteArray &folder, const QByteArray &name);
// The text of an OS error number ("Permission denied").
QString errorText(int error);

// Totals of a walk below a folder.
struct TreeTotals
{
    qint64 bytes = 0;        // logical sizes of every non-folder entry (links by their own size)
    qint64 usage = 0;        // space used on disk (st_blocks × 512), folders included
    qint64 entries = 0;      // every entry below the root: files, folders, links, others
    qint64 unreadable = 0;   // folders that could not be opened or read; they count as 0
};

// Adds up everything below the folder 'path' (a link given as 'path' is followed; no link
// below it is). Runs on up to 'threads' threads (1 = on the calling thread only). Returns
// what it has as soon as 'cancel' becomes true. Ends on every tree: links are never
// descended into, so no cycle can form. May be called from any thread.
TreeTotals measureTree(const QByteArray &path, const std::atomic<bool> &cancel, int threads = 2);
// The same for a folder already open ('dirfd' stays owned by the caller).
TreeTotals measureTreeAt(int dirfd, const std::atomic<bool> &cancel, int threads = 2);

} // namespace rv::platform
