#pragma once
// Mounted volumes: what the program calls "drives". The system root "/" stands for the
// system drive; every other drive is the mount point of a real block device (or a removable
// medium). Read from /proc/self/mountinfo on every call: the table is small and changes.
// Every function reads the table afresh and shares nothing: safe from any thread.
#include <QList>
#include <QString>
#include <sys/types.h>

namespace rv::platform {

struct Volume
{
    QString mountPoint;   // decoded, absolute, no trailing "/" except for "/" itself
    QString source;       // "/dev/vda1", "tmpfs", "server:/share"
    QString fsType;       // "ext4", "vfat", "tmpfs", ...
    QString root;         // the root of the mount within its filesystem ("/" mostly)
    dev_t device = 0;     // st_dev of the mount point
    bool isPseudo = false;   // proc, sysfs, cgroup, tmpfs, overlay's lower layers, ...
    bool isNetwork = false;  // nfs, cifs, sshfs, ...
    bool isReadOnly = false;
};

struct VolumeSpace
{
    qint64 total = 0;      // f_blocks * f_frsize
    qint64 available = 0;  // f_bavail * f_frsize: what this user can fill
    qint64 free = 0;       // f_bfree * f_frsize: includes the root reserve
    qint64 blockSize = 0;  // f_bsize: the preferred I/O block of the filesystem
    qint64 nameMax = 0;    // f_namemax: longest file name in bytes
    bool valid = false;
};

// Every mount of the mount table, in table order.
QList<Volume> mountedVolumes();

// The volumes shown as drives: "/" first, then the mounts of real devices (block devices and
// removable media, network shares included) in mount-point order. Pseudo filesystems and the
// bind mounts of a file (as containers have for /etc/hosts) are left out.
QList<Volume> driveVolumes();

// The volume holding 'path' (the mount whose point is the longest prefix of the path once
// links are resolved). An empty mountPoint when the path does not exist.
Volume volumeOf(const QString &path);

// statvfs of the path. valid is false when the path cannot be reached.
VolumeSpace volumeSpace(const QString &path);

// The storage bus of the device holding 'path', in the numbering of Windows' storage bus
// types (usb 7, ata/sata 11, scsi 1, nvme 17, mmc 13, virtio 14, sd 12); 0 when unknown or
// when the path does not exist.
int busTypeOf(const QString &path);

// True for the filesystems through which the kernel shows its own state (proc, sysfs,
// devtmpfs, cgroup, ...): they store no user data.
bool isKernelInterface(const QString &fsType);

// Decodes the octal escapes of a mountinfo field ("\040" for a space).
QString decodeMountField(const QByteArray &field);

} // namespace rv::platform
