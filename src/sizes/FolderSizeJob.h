#pragma once
// Measures one folder on a worker thread for the folder-size pane, so that a large tree
// never freezes the window. One measurement at a time: starting another cancels the first,
// whose result is then dropped.
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "FolderSize.h"

class FolderSizeJob : public QObject
{
    Q_OBJECT
public:
    explicit FolderSizeJob(QObject *parent = nullptr);
    ~FolderSizeJob() override;   // cancels and waits for a running measurement

    void start(const QString &path);
    void cancel();
    bool isRunning() const;

signals:
    // On the thread that owns the job. Not emitted for a cancelled measurement.
    void finished(const QString &path, qint64 bytes);

private:
    QFutureWatcher<FolderSizeResult> m_watcher;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_path;
};
