#pragma once
// Opens a file or folder in the application the desktop associates with it, by the path's
// real bytes (a name that is not UTF-8 still opens). The opener ("xdg-open", else "gio open")
// is started with an argument list, never through a shell, and reaped in the background.
// Safe from any thread: the opener is reaped by a detached thread of its own.
#include <QByteArray>

namespace rv::platform {

// False when no opener is installed or it could not be started.
bool openWithDefaultApplication(const QByteArray &path);

} // namespace rv::platform
