// rvbench SUBCOMMAND ARGS...: runs one engine of the program and prints one line
// "engine=NAME key=value ...", to be timed side by side with reference tools.
#include "rvbench.h"

#include "Application.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

// Subcommands that show windows, draw or print. The engines run under a bare core
// application: no platform plugin, no fonts, no styles, so their figures hold only the work.
// "startup" starts itself again as "startup --child", which is the program.
bool needsGui(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "startup") == 0)
        return argc > 2 && std::strcmp(argv[2], "--child") == 0;
    for (const char *name : {"export", "thumbnails", "thumbview", "searchgui"})
        if (std::strcmp(argv[1], name) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(argc, argv)) {
        // Without a screen unless one is asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (std::strcmp(argv[1], "startup") == 0)
            app = std::make_unique<RvApplication>(argc, argv);
        else
            app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {QStringLiteral("search"), benchSearch},
        {QStringLiteral("settings"), benchSettings},
        {QStringLiteral("transfer"), benchTransfer},
        {QStringLiteral("shred"), benchShred},
        {QStringLiteral("wipe"), benchWipe},
        {QStringLiteral("foldersize"), benchFolderSize},
        {QStringLiteral("listing"), benchListing},
        {QStringLiteral("export"), benchExport},
        {QStringLiteral("purge"), benchPurge},
        {QStringLiteral("digest"), benchDigest},
        {QStringLiteral("password"), benchPassword},
        {QStringLiteral("update-check"), benchUpdateCheck},
        {QStringLiteral("smbios"), benchSmbios},
        {QStringLiteral("thumbnails"), benchThumbnails},
        {QStringLiteral("thumbview"), benchThumbView},
        {QStringLiteral("searchgui"), benchSearchGui},
        {QStringLiteral("startup"), benchStartup},
    };
    QStringList args = QCoreApplication::arguments().mid(1);
    const auto command = args.isEmpty() ? commands.end() : commands.find(args.first());
    if (command == commands.end()) {
        QTextStream err(stderr);
        err << "usage: rvbench COMMAND ARGS...\ncommands:";
        for (const auto &entry : commands)
            err << ' ' << entry.first;
        err << '\n';
        return 2;
    }
    return command->second(args.mid(1));
}
