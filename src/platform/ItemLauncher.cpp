/*
 * Starts xdg-open, or gio open when xdg-open is absent, on a path with posix_spawn. A detached
 * thread then waits for the child, so no zombie is left behind.
 */
#include "ItemLauncher.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace rv::platform {

bool openWithDefaultApplication(const QByteArray &path)
{
    std::vector<QByteArray> args;
    if (const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !xdg.isEmpty())
        args = {QFile::encodeName(xdg), path};
    else if (const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio")); !gio.isEmpty())
        args = {QFile::encodeName(gio), QByteArrayLiteral("open"), path};
    else
        return false;
    // Every path handed here is absolute, so none can be taken for an option.
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be the full path that findExecutable
    // returned. The argv pointers point into 'args', which outlives the call.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace rv::platform
