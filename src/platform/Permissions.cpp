#include "Permissions.h"

#include "FileAt.h"
#include "TreeWalk.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rv::platform {

namespace {

// getpwuid_r and getgrgid_r want a buffer; their sysconf hint may be absent (-1).
constexpr size_t kNameBuffer = 16384;

class PermissionVisitor : public TreeVisitor
{
public:
    PermissionVisitor(const PermissionChange &change, PermissionReport &report)
        : m_change(change), m_report(report) {}

    bool entry(const WalkEntry &entry) override
    {
        if (entry.kind == NodeKind::Link) {
            ++m_report.linksSkipped;
            return false;
        }
        NodeStat st;
        if (!statAt(entry.dir(), entry.name, st)) {
            fail(entry.path(), errno);
            return false;
        }
        if (st.isLink()) {   // became a link since the listing
            ++m_report.linksSkipped;
            return false;
        }
        const unsigned wanted = m_change.apply(st.mode);
        // A folder first gets what is added, so that it can be entered; what is taken away
        // comes in folderDone(), once its content is done.
        const unsigned now = st.isFolder() ? ((st.mode | m_change.added) & 07777) : wanted;
        if (now != (st.mode & 07777) && !setPermissionsAt(entry.dir(), entry.name, now)) {
            fail(entry.path(), errno);
            return false;   // left as it was: its content too
        }
        if (!st.isFolder())
            ++m_report.changed;
        return st.isFolder();
    }

    void folderDone(const FolderChain &parent, const char *name) override
    {
        NodeStat st;
        const QByteArray path = parent.path() + '/' + name;
        if (!statAt(parent.fd(), name, st) || !st.isFolder()) {
            fail(path, st.isFolder() ? errno : ESTALE);
            return;
        }
        const unsigned wanted = m_change.apply(st.mode);
        if (wanted != (st.mode & 07777) && !setPermissionsAt(parent.fd(), name, wanted)) {
            fail(path, errno);
            return;
        }
        ++m_report.changed;
    }

    void failed(const QByteArray &path, int error) override { fail(path, error); }
    void mountSkipped(const WalkEntry &) override { ++m_report.mountsSkipped; }

private:
    void fail(const QByteArray &path, int error)
    {
        errno = error;
        m_report.failures.append({QFile::decodeName(path), errorText()});
    }

    const PermissionChange &m_change;
    PermissionReport &m_report;
};

} // namespace

QString userName(std::uint32_t uid)
{
    std::vector<char> buffer(kNameBuffer);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QFile::decodeName(found->pw_name);
    return QString::number(uid);
}

QString groupName(std::uint32_t gid)
{
    std::vector<char> buffer(kNameBuffer);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return QFile::decodeName(found->gr_name);
    return QString::number(gid);
}

std::uint32_t effectiveUserId()
{
    return std::uint32_t(::geteuid());
}

bool mayChangePermissions(std::uint32_t ownerUid)
{
    const uid_t me = ::geteuid();
    return me == 0 || me == uid_t(ownerUid);
}

bool setPermissionsAt(int dir, const char *name, unsigned permissions)
{
    // The C library refuses a link here (EOPNOTSUPP) and changes anything else through the
    // descriptor it opened without following, so a link put in the entry's place meanwhile
    // is never followed.
    if (::fchmodat(dir, name, mode_t(permissions & 07777), AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOTSUP)
        return false;
    // Without /proc the library cannot do that: a plain call, for an entry seen not to be a link.
    NodeStat st;
    if (!statAt(dir, name, st))
        return false;
    if (st.isLink()) {
        errno = EOPNOTSUPP;
        return false;
    }
    return ::fchmodat(dir, name, mode_t(permissions & 07777), 0) == 0;
}

PermissionReport changePermissionsBelow(const QByteArray &folder, const PermissionChange &change,
                                        const std::atomic<bool> &cancel)
{
    PermissionReport report;
    PermissionVisitor visitor(change, report);
    WalkOptions options;
    options.mounts = MountPolicy::Skip;
    options.cancel = &cancel;
    if (!walkTree(kWorkingFolder, folder, visitor, options))
        report.failures.append({QFile::decodeName(folder), errorText()});
    report.cancelled = cancel.load();
    return report;
}

} // namespace rv::platform
