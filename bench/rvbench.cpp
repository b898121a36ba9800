// rvbench SUBCOMMAND ARGS...: runs one engine of the program and prints one line
// "engine=NAME key=value ...", to be timed side by side with reference tools.
#include "rvbench.h"

#include <QApplication>
#include <QTextStream>

#include <functional>
#include <map>

int main(int argc, char *argv[])
{
    // The list model draws icons: a GUI application, without a screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    };
    QStringList args = app.arguments().mid(1);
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
