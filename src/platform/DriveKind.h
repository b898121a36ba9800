#pragma once
// What kind of drive a folder is the root of, as far as the favourites care: a removable
// medium may carry another volume at the same place next time, so its root is no lasting
// place to pin. Reads /proc/self/mountinfo and /sys on each call: safe from any thread.
#include <QString>

namespace rv::platform {

// True when 'path' (links resolved) is the mount point of a removable medium: a disk the
// kernel flags removable (the removable-media bit of the device, which Windows reads too),
// an optical disc (iso9660, udf) or an SD card. False for any folder below a mount point,
// for a path that does not exist and for fixed disks, network shares and memory filesystems.
bool isRemovableDriveRoot(const QString &path);

// The kernel's removable flag for the block device whose sysfs folder is 'sysDevicePath'
// (/sys/dev/block/M:m resolved): a partition answers with its disk's flag. False when the
// folder holds no flag.
bool isRemovableBlockDevice(const QString &sysDevicePath);

} // namespace rv::platform
