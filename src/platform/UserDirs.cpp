/*
 * Resolves the user's base folders from the XDG variables, falling back under the home folder, and
 * looks up a named user folder in the user-dirs file found under configHome(); every call rereads
 * the environment and the file.
 */
#include "UserDirs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace rv::platform {

namespace {

QString baseDir(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // An empty or relative value is passed over: XDG_CACHE_HOME=cache still gives $HOME/.cache.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeFolder() + QLatin1Char('/') + QLatin1String(fallback);
}

} // namespace

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString configHome() { return baseDir("XDG_CONFIG_HOME", ".config"); }
QString dataHome() { return baseDir("XDG_DATA_HOME", ".local/share"); }
QString cacheHome() { return baseDir("XDG_CACHE_HOME", ".cache"); }
QString stateHome() { return baseDir("XDG_STATE_HOME", ".local/state"); }

QString userDir(const QString &name)
{
    const QString home = homeFolder();
    QString found;
    QFile file(configHome() + QLatin1String("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first line naming 'name' decides, even when its value is not absolute; the result is
        // then empty, or ~/Desktop for DESKTOP.
        static const QRegularExpression line(QStringLiteral("^\\s*XDG_(\\w+)_DIR\\s*=\\s*\"(.*)\"\\s*$"));
        while (!file.atEnd()) {
            const auto m = line.match(QString::fromUtf8(file.readLine()).trimmed());
            if (!m.hasMatch() || m.captured(1) != name)
                continue;
            QString value = m.captured(2);
            value.replace(QLatin1String("\\\""), QLatin1String("\""));
            if (value.startsWith(QLatin1String("$HOME")))
                value = home + value.mid(5);
            if (QDir::isAbsolutePath(value))
                found = QDir::cleanPath(value);
            break;
        }
    }
    if (found.isEmpty() && name == QLatin1String("DESKTOP"))
        found = home + QLatin1String("/Desktop");
    return found == home ? QString() : found;
}

} // namespace rv::platform
