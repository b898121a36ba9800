#pragma once
// Measures one folder on a background thread for the folder-size pane, so that a large tree
// never freezes the window. One measurement at a time: starting another cancels the first,
// whose result is then dropped. Lives on the GUI thread. Nothing waits for a measurement: a
// cancelled one (or one still running when the job goes) stops at its next entry, or, stuck
// on a mount that does not answer, whenever the mount does, and its result goes nowhere.
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "FolderSize.h"

namespace rv::platform {
class ReturnPath;
}

class FolderSizeJob : public QObject
{
    Q_OBJECT
public:
    explicit FolderSizeJob(QObject *parent = nullptr);
    ~FolderSizeJob() override;   // cancels a running measurement without waiting for it

    void start(const QString &path);
    void cancel();
    bool isRunning() const;

signals:
    // On the thread that owns the job. Not emitted for a cancelled measurement.
    void finished(const QString &path, qint64 bytes);

private:
    void land(quint64 run, qint64 bytes);

    std::shared_ptr<rv::platform::ReturnPath> m_return;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_path;
    quint64 m_run = 0;       // the measurement whose result is awaited
    bool m_running = false;
};

// The folder-size pane of the status bar. A click measures only when the pane shows nothing
// or the prompt; once a size is on show a click does nothing.
bool folderSizePaneShouldMeasure(const QString &paneText, const QString &prompt);
// What the pane shows after measuring: the label, a blank and the size; nothing for 0.
QString folderSizePaneText(qint64 bytes, const QString &label);
