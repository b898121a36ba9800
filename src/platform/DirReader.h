#pragma once
// Reading folders by their raw bytes, on directory descriptors.
//
// Names are kept as the bytes the file system holds: a name that is not valid UTF-8 is still
// listed, shown through displayName() (with a replacement character) and acted upon by its
// real bytes. Every call works relative to an open directory, so a tree deeper than PATH_MAX
// can still be walked and measured.
#include "FileStatus.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace rv::platform {

// One name of a folder. 'type' is what the listing tells of the entry; NodeKind::Unknown on
// file systems that do not tell, where the caller must stat. A link is told as a link.
struct DirEntry
{
    QByteArray name;
    NodeKind type = NodeKind::Unknown;
    std::uint64_t inode = 0;
};

// The kind a d_type stands for (DT_UNKNOWN: NodeKind::Unknown).
NodeKind kindOfDirentType(unsigned char type);

// Reads one directory with getdents64 in large blocks. "." and ".." are skipped. One reader
// belongs to one thread at a time; readers of different folders may run on any threads.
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
    bool nextRaw(const char *&name, NodeKind &type);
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

// The URI of the absolute path 'path' as the desktop's own programs spell it (thumbnail cache,
// recent files): "file://" and the path with every byte but letters, digits, "-._~" and
// "/!$&'()*+,=:@" percent-encoded (a URL library that leaves "[", "]" or ";" alone gives
// other names, and other thumbnails).
QByteArray fileUri(const QByteArray &path);

// The text shown for a name: UTF-8 decoded, invalid bytes as U+FFFD.
QString displayName(const QByteArray &name);
// The bytes of a path typed or shown as text (the locale's file-name encoding, UTF-8 here).
QByteArray nativePath(const QString &path);
// Joins a folder path and a name with exactly one "/" (the root "/" and a folder given with
// a final "/" get no second one); an empty folder gives the name alone.
QByteArray joinPath(const QByteArray &folder, const QByteArray &name);
// A path cut before its last name, final slashes dropped first: "/a/b/" gives {"/a", "b"},
// "/a" {"/", "a"}, "/" {"/", ""}, and a bare name "c" {".", "c"}.
struct SplitPath
{
    QByteArray parent;
    QByteArray name;
};
SplitPath splitPath(QByteArray path);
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
