/*
 * Recognises network locations and runs gio's mount command on one, reporting the end of each run
 * through finished(). At most one run is held at a time; start() refuses while one is going and
 * replaces the previous, finished process.
 */
#include "NetworkMount.h"

#include "FileStatus.h"

#include "Launcher.h"

#include <QProcess>
#include <QStringList>

namespace rv::platform {

bool isNetworkLocation(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("smb"), QStringLiteral("sftp"), QStringLiteral("ftp"),
                                     QStringLiteral("ftps"), QStringLiteral("dav"), QStringLiteral("davs"),
                                     QStringLiteral("afp"), QStringLiteral("nfs")};
    return url.isValid() && schemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}

NetworkMount::NetworkMount(QObject *parent) : QObject(parent)
{
}

NetworkMount::~NetworkMount()
{
    // A run still going is left to end on its own: the tool may wait on the network, and the
    // window must not wait for it.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Cutting the connections keeps the lambdas, which capture this, from running after the
        // object is gone; without a parent the process outlives this object and deletes itself
        // once it ends.
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

QStringList NetworkMount::arguments(const QUrl &location, Action action)
{
    QStringList args{QStringLiteral("mount")};
    if (action == Unmount)
        args.append(QStringLiteral("-u"));
    args << QStringLiteral("--") << location.toString(QUrl::FullyEncoded);
    return args;
}

bool NetworkMount::start(const QUrl &location, Action action)
{
    const QString gio = gioProgram();
    if (!isNetworkLocation(location) || gio.isEmpty() || isRunning())
        return false;
    delete m_process;
    m_process = new QProcess(this);
    // With standard input on the null device, a prompt from the tool reads end of file instead of
    // waiting.
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) {
            emit finished(QString());
            return;
        }
        // A failure always carries a text, so that it can never pass for a success.
        QString said = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        if (said.isEmpty())
            said = status == QProcess::NormalExit
                       ? platformWord("GioEchec", "«\u00a0gio mount\u00a0» a échoué (code %1).").arg(code)
                       : platformWord("GioArret", "«\u00a0gio mount\u00a0» s'est arrêté anormalement.");
        emit finished(said);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so this is where finished()
        // comes from in that case.
        if (error == QProcess::FailedToStart)
            emit finished(m_process->errorString());
    });
    m_process->start(gio, arguments(location, action));
    return true;
}

bool NetworkMount::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

} // namespace rv::platform
