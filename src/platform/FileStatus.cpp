/*
 * Turns stat results into NodeStat, owns descriptors through Fd, and wraps the *at calls so that
 * entries are reached relative to an open folder. Path-based helpers retry a path longer than the
 * system limit by walking it one name at a time from the root. Error texts and user sentences go
 * through an optional word source held in an atomic pointer, read by workers without a lock.
 * Mount-root tests use statx so that a bind mount on the same device is still told apart. Failing
 * calls leave errno for the caller, and Fd::reset restores errno after its close.
 */
#include "FileStatus.h"

#include <atomic>
#include <QByteArrayList>

#include <cerrno>
#include <cstring>
#include <cstdio>   // renameat2
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rv::platform {

// The header keeps kWorkingFolder a plain number so callers need no fcntl.h; this keeps it equal
// to the system's value, so it can be passed straight to every *at call.
static_assert(kWorkingFolder == AT_FDCWD);

namespace {

void fill(const struct stat &s, NodeStat &st)
{
    st.kind = kindOfMode(s.st_mode);
    st.mode = s.st_mode;
    st.size = s.st_size;
    st.blocks = s.st_blocks;
    st.uid = s.st_uid;
    st.gid = s.st_gid;
    st.device = s.st_dev;
    st.inode = s.st_ino;
    st.rdev = s.st_rdev;
    st.links = s.st_nlink;
    st.atimeSec = s.st_atim.tv_sec;
    st.atimeNsec = s.st_atim.tv_nsec;
    st.mtimeSec = s.st_mtim.tv_sec;
    st.mtimeNsec = s.st_mtim.tv_nsec;
    st.ctimeSec = s.st_ctim.tv_sec;
    st.ctimeNsec = s.st_ctim.tv_nsec;
}

} // namespace

NodeKind kindOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return NodeKind::File;
    if (S_ISDIR(mode))
        return NodeKind::Folder;
    if (S_ISLNK(mode))
        return NodeKind::Link;
    if (S_ISSOCK(mode))
        return NodeKind::Socket;
    return NodeKind::Other;
}

// The descriptor this object held is closed by reset before it takes over the other's, which is
// left at -1.
Fd &Fd::operator=(Fd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

Fd::~Fd()
{
    reset();
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        const int saved = errno;   // a close must not hide the error the caller looks at
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

bool statAt(int dir, const char *name, NodeStat &st)
{
    struct stat s;
    if (::fstatat(dir, name, &s, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    fill(s, st);
    return true;
}

bool statFollowAt(int dir, const char *name, NodeStat &st)
{
    struct stat s;
    if (::fstatat(dir, name, &s, 0) != 0)
        return false;
    fill(s, st);
    return true;
}

bool statOf(int fd, NodeStat &st)
{
    struct stat s;
    if (::fstat(fd, &s) != 0)
        return false;
    fill(s, st);
    return true;
}

bool isDirectory(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty())
        return false;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Only a path too long for the system is retried by opening it name by name; a missing or
    // unreadable path answers false.
    if (errno != ENAMETOOLONG)
        return false;
    Fd folder(openDir(path));
    return folder.isValid();
}

bool readLinkAt(int dir, const char *name, qint64 sizeHint, QByteArray &target)
{
    // lstat's size with a byte to spare; some filesystems give no size for a link.
    target.resize(sizeHint > 0 ? sizeHint + 1 : 4096);
    const ssize_t n = ::readlinkat(dir, name, target.data(), size_t(target.size()));
    if (n < 0)
        return false;
    // readlinkat adds no terminating zero; the array is cut to the n bytes it wrote.
    target.truncate(n);
    return true;
}

bool readLinkPath(const QByteArray &path, qint64 sizeHint, QByteArray &target)
{
    return readLinkAt(kWorkingFolder, path.constData(), sizeHint, target);
}

int openDirAt(int dir, const char *name)
{
    return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

int openDir(const QByteArray &path)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(path.constData(), flags);
    // Only an absolute path is walked, since a relative one has no root to start from; it returns
    // -1 with ENAMETOOLONG.
    if (fd >= 0 || errno != ENAMETOOLONG || !path.startsWith('/'))
        return fd;
    // Deeper than the system's path limit: one name at a time from the root, following links
    // as the whole path would.
    Fd current(::open("/", flags));
    for (const QByteArray &name : path.split('/')) {
        // Empty names from leading or doubled slashes are skipped ("/a//b" gives "", "a", "",
        // "b"); once an openat fails, current stays invalid, the rest is skipped and -1 comes back
        // with that openat's errno.
        if (name.isEmpty() || !current.isValid())
            continue;
        current.reset(::openat(current.get(), name.constData(), flags));
    }
    return current.release();
}

bool renameAt(int fromDir, const char *from, int toDir, const char *to)
{
    return ::renameat(fromDir, from, toDir, to) == 0;
}

bool renameNoReplaceAt(int dir, const char *from, const char *to)
{
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the kernel or filesystem lacks the flag; any other error, EEXIST
    // included, is the answer.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A hard link fails on an existing target, so link then unlink never replaces anything.
    struct stat st;
    // A hard link cannot be made to a folder, so a folder is refused before anything changes.
    if (::fstatat(dir, from, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        errno = ENOTSUP;
        return false;
    }
    if (::linkat(dir, from, dir, to, 0) != 0)
        return false;
    // When removing the old name fails, false is returned with the entry under both names.
    return ::unlinkat(dir, from, 0) == 0;
}

bool removeFileAt(int dir, const char *name)
{
    return ::unlinkat(dir, name, 0) == 0;
}

bool removeFolderAt(int dir, const char *name)
{
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

bool makePrivateFolderAt(int dir, const char *name)
{
    return ::mkdirat(dir, name, 0700) == 0;
}

bool makeFolderPath(const QByteArray &path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // Each level in turn, from the top: a level that exists already (made meanwhile by
    // another process too) is fine as long as it is a folder.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? path : path.left(slash);
        if (!level.endsWith('/') && ::mkdir(level.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    // EEXIST is also given for a file of that name, so only this check catches a final level that
    // is no folder.
    if (!isDirectory(path)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

namespace {

// Atomic so that a worker reading it sees null or a whole pointer while setWordSource stores.
std::atomic<WordSource> s_words{nullptr};

QString installedWord(const char *key)
{
    const WordSource source = s_words.load();
    return source ? source(key) : QString();
}

// The error numbers met with files, by the names the word source knows them under.
struct ErrorName
{
    int number;
    const char *name;
};
constexpr ErrorName kErrorNames[] = {
    {EPERM, "EPERM"},
    {ENOENT, "ENOENT"},
    {EIO, "EIO"},
    {EACCES, "EACCES"},
    {EBUSY, "EBUSY"},
    {EEXIST, "EEXIST"},
    {EXDEV, "EXDEV"},
    {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"},
    {EINVAL, "EINVAL"},
    {EMFILE, "EMFILE"},
    {ETXTBSY, "ETXTBSY"},
    {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"},
    {EROFS, "EROFS"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
    {ENOTEMPTY, "ENOTEMPTY"},
    {ELOOP, "ELOOP"},
    {EDQUOT, "EDQUOT"},
    {EOPNOTSUPP, "EOPNOTSUPP"},
    {ENOMEM, "ENOMEM"},
    {ESTALE, "ESTALE"},
};

} // namespace

void setWordSource(WordSource source)
{
    s_words.store(source);
}

QString platformWord(const char *key, const char *french)
{
    // An installed word that is empty counts as missing, so the French text is used.
    const QString word = installedWord(key);
    return word.isEmpty() ? QString::fromUtf8(french) : word;
}

QString errorText(int error)
{
    for (const ErrorName &e : kErrorNames) {
        if (e.number != error)
            continue;
        // A number absent from the table, or a name the source gives no word for, falls back to
        // strerror.
        if (QString word = installedWord(e.name); !word.isEmpty())
            return word;
        break;
    }
    return QString::fromLocal8Bit(::strerror(error));
}


namespace {

// statx's mount-root attribute, with a device change as the answer for kernels that do not
// report the attribute (before 5.8), where bind mounts cannot be told apart.
bool mountRootByStatx(int dir, const char *name, int flags, std::uint64_t parentDevice)
{
    struct statx stx;
    if (::statx(dir, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO,
                &stx) != 0)
        return false;
    // errno is cleared so the caller can tell a plain "no" from an entry that could not be read.
    if (S_ISLNK(stx.stx_mode)) {
        errno = 0;
        return false;
    }
    errno = 0;
    // A different device answers true without the attribute, which older kernels do not report.
    if (makedev(stx.stx_dev_major, stx.stx_dev_minor) != parentDevice)
        return true;
    // The mask says whether the kernel reports the attribute at all; without it a same-device bind
    // mount reads as false.
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
        && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

} // namespace

bool isMountRootAt(int dir, const char *name, std::uint64_t parentDevice)
{
    return mountRootByStatx(dir, name, 0, parentDevice);
}

bool isMountRootFd(int fd, std::uint64_t parentDevice)
{
    // AT_EMPTY_PATH with an empty name makes statx describe the open fd itself.
    return mountRootByStatx(fd, "", AT_EMPTY_PATH, parentDevice);
}

} // namespace rv::platform
