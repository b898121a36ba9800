#pragma once
// Renaming one item of a folder without ever replacing another.
// Safe from any thread.
#include <QByteArray>
#include <QString>

namespace rv::platform {

// Renames 'oldName' to 'newName' inside 'folder' with RENAME_NOREPLACE: an existing item of
// the new name is never replaced, the clash is reported instead. Refuses names that are
// empty, ".", "..", hold a "/" or a NUL, or exceed the file system's limit. Returns an empty
// text on success, else an error text naming the item and the reason.
QString renameItem(const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName);

// Why 'name' cannot be a file name here; empty when it can.
QString invalidNameReason(const QByteArray &name);

} // namespace rv::platform
