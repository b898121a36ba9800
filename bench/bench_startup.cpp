// rvbench startup [HOME]: what a user waits for when starting the program, warm. Starts
// "rvbench startup --child" as a new process twice (the first run warms the caches and
// creates the settings), each with HOME and the XDG folders in a scratch folder (or in HOME
// when given), and reports the time from the start of the second process to the end of the
// first paint of its main window. The child builds the main window as the program does.
#include "rvbench.h"

#include "Application.h"
#include "Formatting.h"
#include "Mainform.h"
#include "SettingsKey.h"

#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ends the event loop once the window's first paint is over: the window and its children
// are painted in one go, and a zero timer set at its start fires when that go is done.
class FirstPaint : public QObject
{
public:
    qint64 endNs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && endNs == 0) {
            endNs = -1;
            QTimer::singleShot(0, this, [this] {
                endNs = monotonicNs();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

int runChild(qint64 spawnNs)
{
    // As the program's main() does, on the application rvbench made for it.
    RvApplication::installSettingsMessages();
    AppFormatSettings();
    TMainform mainform;
    FirstPaint watch;
    mainform.installEventFilter(&watch);
    mainform.show();
    QCoreApplication::exec();
    std::printf("first_paint_ns=%lld\n", static_cast<long long>(watch.endNs - spawnNs));
    std::fflush(stdout);
    // Only the start is measured: the window's background work of its first second is left
    // running, and the process ends here without tearing it down.
    std::_Exit(watch.endNs > 0 ? 0 : 1);
}

// The user's folders moved into 'home'.
QProcessEnvironment sandboxEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    return env;
}

// A first start asks for the language: the settings of 'home' hold the answer beforehand.
void chooseLanguage(const QProcessEnvironment &env)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, env.value(QLatin1String(name)).toLocal8Bit());
    SettingsKey key(SettingsKey::Access::ReadWrite);
    if (key.openKey(QStringLiteral("Preferences"), true) && !key.valueExists(QStringLiteral("FnumLangue")))
        key.writeInteger(QStringLiteral("FnumLangue"), 0);
}

// One start with 'env'; the seconds to the first paint, or -1.
double startOnce(QProcessEnvironment env)
{
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 spawnNs = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("startup"), QStringLiteral("--child"), QString::number(spawnNs)});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("first_paint_ns=");
    return at < 0 ? -1 : out.mid(at + 15).trimmed().toLongLong() / 1e9;
}

} // namespace

int benchStartup(const QStringList &args)
{
    if (args.value(0) == QLatin1String("--child"))
        return runChild(args.value(1).toLongLong());
    QTemporaryDir scratch;
    const QString home = args.isEmpty() ? scratch.path() : QDir(args.first()).absolutePath();
    if (args.isEmpty() && !scratch.isValid()) {
        QTextStream(stderr) << "no scratch folder: " << scratch.errorString() << '\n';
        return 1;
    }
    const QProcessEnvironment env = sandboxEnvironment(home);
    chooseLanguage(env);
    startOnce(env);   // warms the caches, creates the rest of the settings
    const double seconds = startOnce(env);
    if (seconds < 0) {
        QTextStream(stderr) << "the main window did not start\n";
        return 1;
    }
    QTextStream(stdout) << "engine=startup first_paint_seconds=" << QString::number(seconds, 'f', 3) << '\n';
    return 0;
}
