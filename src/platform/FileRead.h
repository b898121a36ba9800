#pragma once
// Opening a chosen file for reading by its path's bytes (a name that is not valid UTF-8 is
// reached by its real bytes). Safe to call from any thread.
#include "FileStatus.h"

#include <QByteArray>

namespace rv::platform {

// Opens 'path' read-only, following links, and only when it is a regular file: a pipe or a
// device would block or never end. Returns an invalid Fd with errno set on failure (EINVAL
// for something that is not a regular file); 'size' gets the file's size when it opened.
// The kernel is told the file will be read once from start to end.
Fd openRegularForRead(const QByteArray &path, qint64 *size);

} // namespace rv::platform
