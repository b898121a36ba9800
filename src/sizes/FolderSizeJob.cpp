#include "FolderSizeJob.h"

#include "DirReader.h"

#include <QtConcurrent>

FolderSizeJob::FolderSizeJob(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<FolderSizeResult>::finished, this, [this] {
        if (m_cancel && !m_cancel->load())
            emit finished(m_path, m_watcher.result().bytes);
    });
}

FolderSizeJob::~FolderSizeJob()
{
    cancel();
    m_watcher.waitForFinished();
}

void FolderSizeJob::start(const QString &path)
{
    cancel();
    m_watcher.waitForFinished();
    m_path = path;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const QByteArray native = rv::platform::nativePath(path);
    auto flag = m_cancel;
    m_watcher.setFuture(QtConcurrent::run([native, flag] {
        return FolderSizeNative(native, true, *flag);
    }));
}

void FolderSizeJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

bool FolderSizeJob::isRunning() const
{
    return m_watcher.isRunning();
}
