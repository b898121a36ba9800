#pragma once
// The labels volumes carry in their file systems ("Clé USB", "DONNEES"), to name them the way
// the user named them. Safe from any thread; the lookup may start a short-lived program, so
// the window asks it on a background thread.
#include <QByteArray>
#include <QString>

namespace rv::platform {

// The label of the block device 'device' ("/dev/sdb1"): the name of its link in
// /dev/disk/by-label when the device manager made them, else what blkid reads (started with
// an argument list, never through a shell, and stopped after two seconds). Empty when the
// device has no label, is not a block device path, or cannot be read.
QString volumeLabel(const QString &device);

// The label whose link in 'byLabelFolder' leads to 'device' (both resolved); empty when none.
QString labelFromLinks(const QString &byLabelFolder, const QString &device);

// A name of /dev/disk/by-label decoded: the device manager writes "\x20" for a space and
// escapes every byte that is not safe in a file name the same way.
QString decodeLabelLinkName(const QByteArray &name);

} // namespace rv::platform
