#pragma once
// Connecting and disconnecting network locations (smb://server/share, sftp://host/folder, ...)
// through GIO's command-line tool. The tool is started with an argument list, the location
// alone after "--": nothing typed can become an option or a shell command. Lives on the
// thread that created it; finished() comes on that thread.
#include <QObject>
#include <QString>
#include <QUrl>

class QProcess;

namespace rv::platform {

// Whether 'url' is a location that may be mounted: a valid URL of a network filesystem's
// scheme (smb, sftp, ftp, ftps, dav, davs, afp, nfs) that names a host.
bool isNetworkLocation(const QUrl &url);

class NetworkMount : public QObject
{
    Q_OBJECT
public:
    enum Action { Mount, Unmount };

    explicit NetworkMount(QObject *parent = nullptr);
    ~NetworkMount() override;

    // Starts mounting or unmounting 'location'. False when nothing was started: the location
    // is no network location, gio is not installed, or a run is still going; else finished()
    // follows once.
    bool start(const QUrl &location, Action action);
    bool isRunning() const;

    // The arguments start() gives gio for 'location'.
    static QStringList arguments(const QUrl &location, Action action);

signals:
    // The run's end: an empty text on success, else what the tool said (or why it failed).
    void finished(const QString &error);

private:
    QProcess *m_process = nullptr;
};

} // namespace rv::platform
