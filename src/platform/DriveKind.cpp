#include "DriveKind.h"

#include "Volumes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace rv::platform {

namespace {

constexpr int kBusSdCard = 12;   // busTypeOf's number for an SD card

bool isOpticalFileSystem(const QString &fsType)
{
    return fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf");
}

} // namespace

bool isRemovableBlockDevice(const QString &sysDevicePath)
{
    QString disk = sysDevicePath;
    // A partition carries no flag of its own: the medium is the disk it belongs to.
    if (QFile::exists(disk + QLatin1String("/partition")))
        disk = QFileInfo(disk).path();
    QFile flag(disk + QLatin1String("/removable"));
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

bool isRemovableDriveRoot(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const Volume volume = volumeOf(canonical);
    if (volume.mountPoint != canonical || volume.isNetwork || volume.isPseudo)
        return false;
    if (isOpticalFileSystem(volume.fsType))
        return true;
    struct stat st;
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0)
        return false;
    const QString link = QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;
    // Built-in card readers show SD cards as fixed disks; they come and go all the same.
    return isRemovableBlockDevice(device) || busTypeOf(canonical) == kBusSdCard;
}

} // namespace rv::platform
