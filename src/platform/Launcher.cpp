/*
 * Finds and starts desktop programs from freedesktop data. It builds the config and application
 * folder lists from the XDG variables and reads desktop files and mimeapps.list files line by
 * line. It turns Exec values into a program and its arguments and starts them detached.
 * textEditorCommand() looks for a text/plain default in the mimeapps files, then for any desktop
 * file that claims text/plain. desktopApplications() lists the visible applications, and
 * commandForFile() fills a file into an Exec value. The screen saver is reached over D-Bus, and
 * monitors are switched off through xset.
 */
#include "Launcher.h"

#include "UserDirs.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace rv::platform {

namespace {

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

QStringList configDirs()
{
    // The user's config folder comes first, so its files win. When XDG_CONFIG_DIRS is unset, the
    // list falls back to /etc/xdg.
    QStringList dirs{configHome()};
    const QString extra = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dirs += extra.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

QStringList applicationDirs()
{
    // Example: with XDG_DATA_DIRS unset, the list is the user's data folder, /usr/local/share and
    // /usr/share, each with /applications added.
    QStringList dirs{dataHome() + QStringLiteral("/applications")};
    const QString extra = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &dir : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs.append(dir + QStringLiteral("/applications"));
    return dirs;
}

// The mimeapps.list files in the order of the freedesktop mime-apps standard.
QStringList mimeAppsFiles()
{
    QStringList desktops;
    for (const QString &d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(d.toLower());
    QStringList files;
    // Example: XDG_CURRENT_DESKTOP "GNOME:Unity" gives gnome-mimeapps.list, unity-mimeapps.list
    // and then mimeapps.list for each folder. All config folders come before all application
    // folders.
    for (const QStringList &dirs : {configDirs(), applicationDirs()}) {
        for (const QString &dir : dirs) {
            for (const QString &desktop : desktops)
                files.append(dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
            files.append(dir + QStringLiteral("/mimeapps.list"));
        }
    }
    return files;
}

// The entries of one key of a group of a desktop-style file, ";"-separated.
QStringList listEntry(const QString &file, const QString &group, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        // Only the first line of the group that starts exactly with "key=" counts. A localised
        // "key[xx]=" or a "key =" with a space never matches.
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || !line.startsWith(key + QLatin1Char('=')))
            continue;
        return line.mid(key.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

QString desktopFilePath(const QString &id)
{
    // The first application folder that holds the id wins, which follows the user-first order.
    for (const QString &dir : applicationDirs()) {
        const QString path = dir + QLatin1Char('/') + id;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// The command of a desktop entry when it runs without a terminal and its program exists.
Command graphicalCommand(const QString &desktopFile)
{
    // Entries that need a terminal, or that are hidden from menus, are passed over.
    if (listEntry(desktopFile, QStringLiteral("Desktop Entry"), QStringLiteral("Terminal")).value(0) == QLatin1String("true"))
        return {};
    if (listEntry(desktopFile, QStringLiteral("Desktop Entry"), QStringLiteral("NoDisplay")).value(0) == QLatin1String("true"))
        return {};
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The Exec value is taken whole: it may hold ";" inside quotes.
    QTextStream in(&f);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            Command command = commandFromDesktopExec(line.mid(5));
            // Only the first Exec line of the group is used. If its program cannot be found, the
            // search ends with an empty command.
            if (command.isValid() && !findProgram(command.program).isEmpty())
                return command;
            return {};
        }
    }
    return {};
}

// The values of one desktop file's [Desktop Entry] group, unlocalised keys only.
QHash<QString, QString> desktopEntry(const QString &file)
{
    QHash<QString, QString> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&f);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // When a key repeats, its first value is kept.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

QUrl fileUrl(const QByteArray &nativePath)
{
    return QUrl::fromEncoded("file://" + nativePath.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace

QList<DesktopApp> desktopApplications()
{
    QList<DesktopApp> apps;
    QSet<QString> seenIds;
    for (const QString &folder : applicationDirs()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the file's path below its application folder, such as "kde/app.desktop",
            // and entries are matched across folders by this id.
            const QString id = file.mid(folder.size() + 1);
            if (seenIds.contains(id))
                continue;   // the first data folder wins
            seenIds.insert(id);
            const QHash<QString, QString> entry = desktopEntry(file);
            if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")
                || entry.value(QStringLiteral("NoDisplay")) == QLatin1String("true")
                || entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            DesktopApp app;
            app.name = entry.value(QStringLiteral("Name"));
            app.exec = entry.value(QStringLiteral("Exec"));
            app.mimeTypes = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // An entry without a Name or an Exec value is left out, even when it is a visible
            // application.
            if (!app.name.isEmpty() && !app.exec.isEmpty())
                apps.append(app);
        }
    }
    // The list is sorted by display name in the user's locale, not by id.
    std::sort(apps.begin(), apps.end(), [](const DesktopApp &a, const DesktopApp &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return apps;
}

Command commandForFile(const QString &exec, const QByteArray &nativePath)
{
    QString value = exec;
    // The desktop-entry escape for a space becomes a plain space before QProcess splits the words
    // by its quoting rules.
    value.replace(QLatin1String("\\s"), QLatin1String(" "));
    QStringList args;
    bool placed = false;
    for (const QString &word : QProcess::splitCommand(value)) {
        if (word == QLatin1String("%f") || word == QLatin1String("%F")) {
            args << QFile::decodeName(nativePath);
            placed = true;
        } else if (word == QLatin1String("%u") || word == QLatin1String("%U")) {
            args << QString::fromLatin1(fileUrl(nativePath).toEncoded());
            placed = true;
        } else if (word.size() == 2 && word[0] == QLatin1Char('%') && word != QLatin1String("%%")) {
            continue;   // %i, %c, %k and the deprecated codes
        } else {
            QString kept = word;
            args << kept.replace(QLatin1String("%%"), QLatin1String("%"));
        }
    }
    // The first word is the program and the rest are its arguments. An Exec value made only of
    // dropped codes gives an empty command.
    if (args.isEmpty())
        return {};
    // When the Exec value holds no file code, the path is appended as the last argument, so the
    // program still receives the file.
    if (!placed)
        args << QFile::decodeName(nativePath);
    return {args.first(), args.mid(1)};
}

QStringList knownTerminals()
{
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
            QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"), QStringLiteral("lxterminal"),
            QStringLiteral("qterminal"), QStringLiteral("kitty"), QStringLiteral("alacritty"), QStringLiteral("xterm")};
}

Command terminalCommand()
{
    // $TERMINAL may carry arguments. It is used only when its first word is found as a program;
    // otherwise the fixed list is tried in order.
    const QStringList fromEnv = QProcess::splitCommand(qEnvironmentVariable("TERMINAL"));
    if (!fromEnv.isEmpty() && !findProgram(fromEnv.first()).isEmpty())
        return {fromEnv.first(), fromEnv.mid(1)};
    for (const QString &name : knownTerminals()) {
        if (!findProgram(name).isEmpty())
            return {name, {}};
    }
    return {};
}

Command textEditorCommand()
{
    const QString type = QStringLiteral("text/plain");
    for (const QString &file : mimeAppsFiles()) {
        // Each id listed under Default Applications for text/plain is tried in file order. The
        // first one that resolves to a usable desktop file wins.
        for (const QString &id : listEntry(file, QStringLiteral("Default Applications"), type)) {
            if (const QString path = desktopFilePath(id.trimmed()); !path.isEmpty()) {
                if (Command command = graphicalCommand(path); command.isValid())
                    return command;
            }
        }
    }
    for (const QString &dir : applicationDirs()) {
        // The fallback takes desktop files sorted by name, from the top level of each folder only.
        // It uses the first one that lists text/plain among its MimeType values and yields a
        // usable command.
        const QStringList entries = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &entry : entries) {
            const QString path = dir + QLatin1Char('/') + entry;
            if (!listEntry(path, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).contains(type))
                continue;
            if (Command command = graphicalCommand(path); command.isValid())
                return command;
        }
    }
    return {};
}

Command commandFromDesktopExec(const QString &exec)
{
    // Undo the escapes of the desktop-entry value ("\\s", "\\\\") before splitting the
    // quoted words; then drop the field codes, which stand for the files we do not pass.
    QString value = exec;
    value.replace(QLatin1String("\\s"), QLatin1String(" "));
    QStringList words = QProcess::splitCommand(value);
    QStringList kept;
    for (QString word : std::as_const(words)) {
        if (word.size() == 2 && word.startsWith(QLatin1Char('%')) && word != QLatin1String("%%"))
            continue;
        word.replace(QLatin1String("%%"), QLatin1String("%"));
        kept.append(word);
    }
    if (kept.isEmpty())
        return {};
    return {kept.first(), kept.mid(1)};
}

QString startDetached(const Command &command, const QString &workingDir)
{
    if (!command.isValid())
        return QStringLiteral("no program");
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // Standard input comes from the null device, so the child never reads this process's input.
    process.setStandardInputFile(QProcess::nullDevice());
    // An empty string means the program started; otherwise the caller gets QProcess's error text.
    if (process.startDetached())
        return {};
    return process.errorString();
}

bool activateScreenSaver()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The services are tried in order, and one that cannot be found is skipped. Any valid reply to
    // SetActive counts as success, whatever its value.
    const std::pair<const char *, const char *> services[] = {
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
        {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    };
    for (const auto &[name, path] : services) {
        const QString service = QLatin1String(name);
        QDBusInterface saver(service, QLatin1String(path), service, bus);
        if (!saver.isValid())
            continue;
        const QDBusReply<bool> reply = saver.call(QStringLiteral("SetActive"), true);
        if (reply.isValid())
            return true;
    }
    return false;
}

bool switchMonitorsOff()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    const QString xset = findProgram(QStringLiteral("xset"));
    if (xset.isEmpty())
        return false;
    // True means only that xset was started, not that the monitors went off; under Wayland nothing
    // is tried.
    return QProcess::startDetached(xset, {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")});
}

QString gioProgram()
{
    // Empty when gio cannot be found.
    return findProgram(QStringLiteral("gio"));
}

} // namespace rv::platform
