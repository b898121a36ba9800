#pragma once
// Owners, groups and permission bits of file-system entries, for the Properties window.
// Changes go through the *at calls on directory descriptors and never follow a symbolic link:
// a link met in a folder is left alone (its own bits mean nothing on Linux) and so is what it
// points to. Safe to call from any thread.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>

namespace rv::platform {

// The account name of 'uid' (the group name of 'gid'), or the number as text when the system
// knows none.
QString userName(std::uint32_t uid);
QString groupName(std::uint32_t gid);
// The effective user of this process.
std::uint32_t effectiveUserId();

// Whether this process may change the permissions of an entry owned by 'ownerUid': its owner,
// or the administrator.
bool mayChangePermissions(std::uint32_t ownerUid);

// Sets the permission bits (07777) of the entry 'name' of 'dir' (kWorkingFolder and a whole
// path allowed). Fails with EOPNOTSUPP on a link, which is never followed. False and errno on
// failure.
bool setPermissionsAt(int dir, const char *name, unsigned permissions);

// The bits one change turns on and off: each entry's new bits are (old | added) & ~removed,
// as "chmod u+w,go-x" does, so that files and folders keep what the change does not name.
struct PermissionChange
{
    unsigned added = 0;
    unsigned removed = 0;
    unsigned apply(unsigned bits) const { return ((bits | added) & ~removed) & 07777; }
};

struct PermissionFailure
{
    QString item;     // the path, for the user
    QString reason;
};

struct PermissionReport
{
    int changed = 0;            // entries whose bits were set
    int linksSkipped = 0;       // links met and left alone
    int mountsSkipped = 0;      // folders of other file systems (mounts) not entered
    QList<PermissionFailure> failures;
    bool cancelled = false;
};

// Applies 'change' to every entry below the folder 'folder' (the folder itself excluded),
// depth first. Folders of other file systems or bind mounts are not entered, links are not
// followed nor changed. A folder whose change takes away the right to read or enter it gets
// it only once its content is done. Stops between entries once 'cancel' is set.
PermissionReport changePermissionsBelow(const QByteArray &folder, const PermissionChange &change,
                                        const std::atomic<bool> &cancel);

} // namespace rv::platform
