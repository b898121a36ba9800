#pragma once
// Tells when a filesystem is mounted or unmounted: a drive plugged in, a share connected.
// The kernel flags the mount table as changed to whoever keeps it open (no udev daemon is
// needed). Lives on the thread that created it, like any QObject.
#include <QObject>

class QSocketNotifier;

namespace rv::platform {

class MountTableWatcher : public QObject
{
    Q_OBJECT
public:
    explicit MountTableWatcher(QObject *parent = nullptr);
    ~MountTableWatcher() override;

    // False when the mount table could not be opened: no change will be told.
    bool isValid() const { return m_fd >= 0; }

signals:
    // The mount table changed; read it again (mountedVolumes(), driveVolumes()) to see how.
    void changed();

private:
    void consume();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rv::platform
