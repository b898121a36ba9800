// rvbench, the command: the subcommands of engines that need QtCore only run here, in a
// process that loads nothing else; every other subcommand is handed to rvbench-full beside it,
// with the same arguments. Loading and relocating the widget, printing and database libraries
// costs more at start than measuring a few thousand folders, and the figures of the tree walks
// are taken on whole processes.
#include "rvbench.h"

#include <QCoreApplication>

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The full program: rvbench-full in the folder of this executable.
bool fullProgramPath(char (&path)[PATH_MAX])
{
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    char *slash = std::strrchr(path, '/');
    const char name[] = "rvbench-full";
    if (!slash || size_t(slash + 1 - path) + sizeof name > sizeof path)
        return false;
    std::memcpy(slash + 1, name, sizeof name);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool lean = argc > 1 && (std::strcmp(argv[1], "foldersize") == 0 || std::strcmp(argv[1], "search") == 0);
    if (!lean) {
        char full[PATH_MAX];
        if (fullProgramPath(full)) {
            argv[0] = full;
            ::execv(full, argv);
        }
        std::perror("rvbench: cannot start rvbench-full");
        return 127;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    return std::strcmp(argv[1], "foldersize") == 0 ? benchFolderSize(args) : benchSearch(args);
}
