#pragma once
// What a fast tree walk needs from the system, on directory descriptors: a folder read whole in
// one go, the size and dates of an entry, a small text file beside the entries, and whether a
// folder is the top of its volume (the type of an entry the folder left untold: statAt()).
//
// Names stay the bytes the file system holds. Links are never followed. Every function is safe
// to call from any thread; a FolderScan belongs to one thread at a time.
#include "FileStatus.h"

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace rv::platform {

// The entries of one folder, read whole. The buffers are kept from one read to the next, so a
// walk that reuses one scan allocates only for its largest folder.
class FolderScan
{
public:
    struct Entry
    {
        const char *name;     // null-terminated, valid until the next read()
        size_t length;        // bytes, without the terminator
        quint64 inode;
        NodeKind type;        // Unknown: the file system leaves it out, statAt() tells it
    };

    FolderScan();
    ~FolderScan();
    FolderScan(const FolderScan &) = delete;
    FolderScan &operator=(const FolderScan &) = delete;

    // Reads every entry of the open folder 'dirfd' ("." and ".." left out), in the order the
    // system gives them. False only when the very first read fails (nothing could be read); a
    // failure after some entries keeps those and returns true.
    bool read(int dirfd);
    const std::vector<Entry> &entries() const { return m_entries; }
    // The inode the listing gave for "." (the folder itself), 0 when it gave none. Where it
    // differs from the inode the parent's listing gave for the folder's name, the folder is
    // the root of a mount (or of a file system that numbers them apart).
    quint64 selfInode() const { return m_selfInode; }

private:
    std::unique_ptr<char[]> m_arena;
    size_t m_arenaSize = 0;
    std::vector<Entry> m_entries;
    quint64 m_selfInode = 0;
};

// Size and dates of one entry. Times are nanoseconds since the epoch (UTC).
struct EntryDetails
{
    NodeKind type = NodeKind::Unknown;   // never Unknown once read
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 accessedNs = 0;               // read only when asked for (DetailAccess)
    qint64 createdNs = 0;                // read only when asked for (DetailCreation) ...
    bool hasCreated = false;             // ... and the file system keeps it
};

enum DetailWant : unsigned { DetailBasic = 0, DetailAccess = 1, DetailCreation = 2 };

// The details of 'name' in 'dirfd' without following a link or triggering an automount.
// False (errno set) when it is gone or cannot be read.
bool detailsAt(int dirfd, const char *name, unsigned wants, EntryDetails &details);
// The same by a path (absolute, or relative to the working folder).
bool detailsOfPath(const char *path, unsigned wants, EntryDetails &details);

// Reads the regular file 'name' of 'dirfd' whole into 'text' when it holds at most 'maxBytes'
// bytes. A link, a device, a pipe (never waited on) or a larger file gives false and an empty
// text; so does a missing one.
bool readSmallFileAt(int dirfd, const char *name, qint64 maxBytes, std::string &text);

// True when the open folder 'dirfd' is the top of its volume: its parent lies on another
// device, or is the folder itself ("/").
bool isVolumeTop(int dirfd);

} // namespace rv::platform
