#pragma once
// Small facts about the running process and its user.
#include <QString>

namespace rv::platform {

// The login name of the user running the process ($USER when the password database has
// no entry), trimmed.
QString userName();

// The folder of the running executable, with a trailing "/".
QString executableFolder();

// Sets the scheduling priority (nice value) of the whole process: every thread that
// exists now. Returns the OS error text, or an empty text on success.
QString setProcessNice(int nice);

} // namespace rv::platform
