/*
 * Reads who runs the process and where its executable lives, and sets the nice value across all
 * its threads by listing /proc/self/task.
 */
#include "System.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace rv::platform {

QString userName()
{
    // Looks up the effective user, not the real one.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).trimmed();
    return qEnvironmentVariable("USER").trimmed();
}

QString executableFolder()
{
    // Before a QCoreApplication exists, the link /proc/self/exe is resolved instead.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString setProcessNice(int nice)
{
    // On Linux the nice value belongs to each thread: change every thread of the process.
    QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString error;
    for (const QString &id : ids) {
        // Every thread is tried even after a failure; only the first error text is kept.
        if (setpriority(PRIO_PROCESS, id.toInt(), nice) != 0 && error.isEmpty())
            error = QString::fromLocal8Bit(std::strerror(errno));
    }
    // When /proc lists no thread, falls back to who 0, the caller.
    if (ids.isEmpty() && setpriority(PRIO_PROCESS, 0, nice) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return error;
}

} // namespace rv::platform
