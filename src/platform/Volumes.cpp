/*
 * Parses the kernel's mount table into Volume records, marking pseudo and network file systems by
 * their type, and derives from it the drive list and the volume holding a path. mountedVolumes()
 * is the only reader of /proc/self/mountinfo; driveVolumes() and volumeOf() call it each time and
 * choose among its records, the later of two mounts on the same point winning in both.
 * volumeSpace() and busTypeOf() ask the system about a path directly.
 */
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace rv::platform {

namespace {

// Wider than isKernelInterface(): it also keeps tmpfs, ramfs, overlay, squashfs and some FUSE
// types out of the drive list, though these can hold files.
const QSet<QString> &pseudoTypes()
{
    static const QSet<QString> types = {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "securityfs", "cgroup", "cgroup2",
        "pstore", "bpf", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs",
        "autofs", "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "ramfs", "overlay",
        "squashfs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "none"};
    return types;
}

bool isNetworkType(const QString &type)
{
    static const QSet<QString> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs",
                                        "afs", "9p", "fuse.sshfs", "davfs", "ceph", "glusterfs"};
    return types.contains(type);
}

} // namespace

bool isKernelInterface(const QString &fsType)
{
    static const QSet<QString> types = {
        "proc", "sysfs", "devtmpfs", "devpts", "securityfs", "cgroup", "cgroup2", "pstore", "bpf",
        "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc",
        "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs", "autofs"};
    return types.contains(fsType);
}

QString decodeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash: "a\040b" becomes "a b", while a backslash
        // without them is kept.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

QList<Volume> mountedVolumes()
{
    QList<Volume> volumes;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return volumes;
    // /proc files report size 0: read until the end rather than by size.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split(' ');
        // Fields 0 to 5 are fixed (id, parent, major:minor, root, mount point, options), optional
        // fields run up to a lone "-", then come type and source; lines breaking that shape, and
        // the empty last line, are skipped.
        const int dash = f.indexOf("-");
        if (f.size() < 10 || dash < 6 || dash + 2 >= f.size())
            continue;
        Volume v;
        v.root = decodeMountField(f[3]);
        v.mountPoint = decodeMountField(f[4]);
        v.isReadOnly = f[5].split(',').contains("ro");
        v.fsType = QString::fromUtf8(f[dash + 1]);
        v.source = decodeMountField(f[dash + 2]);
        const QList<QByteArray> mm = f[2].split(':');
        if (mm.size() == 2)
            v.device = makedev(mm[0].toUInt(), mm[1].toUInt());
        v.isPseudo = pseudoTypes().contains(v.fsType);
        v.isNetwork = isNetworkType(v.fsType);
        volumes.append(v);
    }
    return volumes;
}

QList<Volume> driveVolumes()
{
    QList<Volume> drives;
    QSet<QString> seen;
    Volume rootVolume = volumeOf(QStringLiteral("/"));
    // Forced, so the list starts with "/" even when the table cannot be read and volumeOf()
    // returns an empty record.
    rootVolume.mountPoint = QStringLiteral("/");
    drives.append(rootVolume);
    seen.insert(QStringLiteral("/"));
    const QList<Volume> all = mountedVolumes();
    // The last mount on a point hides the earlier ones, so walk the table backwards.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const Volume &v = *it;
        if (seen.contains(v.mountPoint) || v.isPseudo)
            continue;
        // A source outside /dev/ counts only for a network type.
        const bool realDevice = v.source.startsWith(QLatin1String("/dev/")) || v.isNetwork;
        if (!realDevice)
            continue;
        // A bind mount of a single file (containers mount /etc/hosts so) is no drive. A share
        // is a folder, and is not asked: a server that stopped answering would hold the
        // caller (the window, listing its drives) for as long as it stays silent.
        struct stat st;
        if (!v.isNetwork
            && (::stat(QFile::encodeName(v.mountPoint).constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        seen.insert(v.mountPoint);
        drives.append(v);
    }
    // Sorting starts after the first element so "/" stays first; the order is QString's, by code
    // unit and case-sensitive.
    std::sort(drives.begin() + 1, drives.end(),
              [](const Volume &a, const Volume &b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

Volume volumeOf(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QList<Volume> all = mountedVolumes();
    const Volume *best = nullptr;
    for (const Volume &v : all) {
        // The "/" added to the point keeps "/mnt/database" from matching a mount on "/mnt/data".
        const bool covers = v.mountPoint == QLatin1String("/") || canonical == v.mountPoint
                            || canonical.startsWith(v.mountPoint + QLatin1Char('/'));
        // Later mounts over the same point win, hence ">=".
        if (covers && (!best || v.mountPoint.size() >= best->mountPoint.size()))
            best = &v;
    }
    return best ? *best : Volume{};
}

VolumeSpace volumeSpace(const QString &path)
{
    VolumeSpace space;
    struct statvfs s;
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &s) != 0)
        return space;
    // Each figure is a block count times the fragment size, in 64 bits: 1,000 blocks of 4,096
    // bytes give 4,096,000.
    space.total = qint64(s.f_blocks) * qint64(s.f_frsize);
    space.available = qint64(s.f_bavail) * qint64(s.f_frsize);
    space.free = qint64(s.f_bfree) * qint64(s.f_frsize);
    space.blockSize = qint64(s.f_bsize);
    space.nameMax = qint64(s.f_namemax);
    space.valid = true;
    return space;
}

int busTypeOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The device holding the path, as in "/sys/dev/block/8:1"; its link leads into the device
    // tree, whose path names the buses. A file system with no block device has no such link and
    // gives 0.
    const QString link = QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return 0;
    // The first matching word decides, so the order of the tests is part of the result, with the
    // general "/target" and "/host" last.
    if (device.contains(QLatin1String("/usb")))
        return 7;
    if (device.contains(QLatin1String("/nvme")))
        return 17;
    if (device.contains(QLatin1String("/mmc"))) {
        // An SD card and an eMMC both sit on the mmc bus; the card says which it is.
        QString card = device;
        // Climbs one folder at a time to the first holding device/type; anything but "SD" read
        // there, or no readable file, gives 13.
        while (!card.isEmpty() && !QFile::exists(card + QLatin1String("/device/type")))
            card = card.section(QLatin1Char('/'), 0, -2);
        QFile type(card + QLatin1String("/device/type"));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "SD")
            return 12;
        return 13;
    }
    if (device.contains(QLatin1String("/virtio")))
        return 14;
    if (device.contains(QLatin1String("/ata")))
        return 11;
    if (device.contains(QLatin1String("/target")) || device.contains(QLatin1String("/host")))
        return 1;
    return 0;
}

} // namespace rv::platform
