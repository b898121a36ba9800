#pragma once
// The status of a file-system entry and the basic calls on entries, shared by every part of
// the program that reaches files through directory descriptors.
//
// Names are the bytes the file system holds. Calls that take a folder descriptor and a name
// work relative to that folder, so a tree deeper than the system's path limit can still be
// reached; kWorkingFolder stands for the working folder (a path given as 'name' is then taken
// as it stands). Functions that return bool or a descriptor leave the OS error number in
// errno on failure. Safe to call from any thread.
#include <QByteArray>
#include <QString>

#include <cstdint>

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

// Stands for the process's working folder where a folder descriptor is expected.
inline constexpr int kWorkingFolder = -100;

// Unknown: a folder listing that leaves the type untold (d_type DT_UNKNOWN); a stat never
// gives it.
enum class NodeKind : std::uint8_t { File, Folder, Link, Socket, Other, Unknown };

// The kind of an entry from the type bits of its mode (st_mode, stx_mode).
NodeKind kindOfMode(unsigned mode);

// What lstat (or stat) says of one entry, times to the nanosecond as the system keeps them.
struct NodeStat
{
    NodeKind kind = NodeKind::Other;
    std::uint32_t mode = 0;     // type and permission bits, as the system gives them
    qint64 size = 0;            // st_size: the logical size
    qint64 blocks = 0;          // st_blocks, in 512-byte units
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint64_t device = 0;   // the filesystem holding the entry
    std::uint64_t inode = 0;
    std::uint64_t rdev = 0;     // what a device node stands for
    std::uint64_t links = 0;    // hard links
    qint64 atimeSec = 0;
    long atimeNsec = 0;
    qint64 mtimeSec = 0;
    long mtimeNsec = 0;
    qint64 ctimeSec = 0;
    long ctimeNsec = 0;

    bool isFolder() const { return kind == NodeKind::Folder; }
    bool isFile() const { return kind == NodeKind::File; }
    bool isLink() const { return kind == NodeKind::Link; }
    bool isSocket() const { return kind == NodeKind::Socket; }
    bool sameNode(const NodeStat &other) const
    {
        return device == other.device && inode == other.inode;
    }
    // The times as nanoseconds since the epoch (UTC).
    qint64 atimeNs() const { return atimeSec * 1000000000LL + atimeNsec; }
    qint64 mtimeNs() const { return mtimeSec * 1000000000LL + mtimeNsec; }
    qint64 ctimeNs() const { return ctimeSec * 1000000000LL + ctimeNsec; }
};

// lstat of 'name' in 'dir' (a link is described, not followed).
bool statAt(int dir, const char *name, NodeStat &st);
// stat of 'name' in 'dir' following links: what a link points to. false when it dangles.
bool statFollowAt(int dir, const char *name, NodeStat &st);
// stat of an open descriptor.
bool statOf(int fd, NodeStat &st);
// lstat of a path.
inline bool statPath(const QByteArray &path, NodeStat &st)
{
    return statAt(kWorkingFolder, path.constData(), st);
}
// stat of a path, following links.
inline bool statFollow(const QByteArray &path, NodeStat &st)
{
    return statFollowAt(kWorkingFolder, path.constData(), st);
}
// Whether the entry 'name' of 'dir' is the root of another mount: another filesystem (its
// device differs from 'parentDevice', the device of 'dir') or a bind mount of a folder of the
// same filesystem (the kernel marks mount roots; a folder reached through a bind mount looks
// like any other by device and inode alone). Walks that change or delete what they meet
// (shredding, purging) use it so that they never act on a mounted filesystem. A link is never
// a mount root. False, with errno, when the entry cannot be read.
bool isMountRootAt(int dir, const char *name, std::uint64_t parentDevice);
// The same for a folder already open.
bool isMountRootFd(int fd, std::uint64_t parentDevice);

// Whether 'path' is a folder, or a link to one (also beyond the system's path limit).
bool isDirectory(const QByteArray &path);

// The text of the link 'name' in 'dir'; 'sizeHint' is its lstat size. false and errno on
// failure.
bool readLinkAt(int dir, const char *name, qint64 sizeHint, QByteArray &target);
// The text of the link 'path'.
bool readLinkPath(const QByteArray &path, qint64 sizeHint, QByteArray &target);

// Opens the folder 'name' of 'dir' for reading and for the *At calls without following a
// final link (O_NOFOLLOW): -1 and errno when it is no folder or cannot be opened. With
// kWorkingFolder, 'name' may be a whole path.
int openDirAt(int dir, const char *name);
// Opens a folder by path, following links (the path names what the user looks at). A path
// longer than the system's limit is opened one name at a time.
int openDir(const QByteArray &path);

// Renames within or between folders of one filesystem, replacing what 'to' names.
bool renameAt(int fromDir, const char *from, int toDir, const char *to);
// Renames 'from' to 'to' inside 'dir' without ever replacing an existing entry (fails with
// EEXIST). Where the filesystem lacks RENAME_NOREPLACE a file is linked under the new name,
// then its old name removed; a folder then stays under its name (ENOTSUP).
bool renameNoReplaceAt(int dir, const char *from, const char *to);
bool removeFileAt(int dir, const char *name);
bool removeFolderAt(int dir, const char *name);
// Creates the folder 'name' in 'dir', private to us (0700).
bool makePrivateFolderAt(int dir, const char *name);

// Creates the folder 'path' and every missing folder above it (mode 0777 less the umask).
// True when it is a folder at the end; false and errno otherwise.
bool makeFolderPath(const QByteArray &path);

// The text of an OS error number ("Permission denied"): the installed words for its name
// ("EACCES") when they have it, the C library's otherwise.
QString errorText(int error);

// The few sentences this layer words for the user (why a rename or a trashing failed) and the
// error names above come from a source the application installs, in the program's language;
// without one, or for a key it lacks, the built-in French text (the C library's for errors).
// Installed once at start, before any worker runs; null removes it.
using WordSource = QString (*)(const char *key);
void setWordSource(WordSource source);
QString platformWord(const char *key, const char *french);

} // namespace rv::platform
