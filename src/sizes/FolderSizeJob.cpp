/*
 * Runs each folder measurement as one background task and hands the byte total back to the GUI
 * thread through the return path. land() emits it only when its run number is still the latest and
 * no cancel came in between.
 */
#include "FolderSizeJob.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "Formatting.h"

using namespace rv::platform;

FolderSizeJob::FolderSizeJob(QObject *parent) : QObject(parent), m_return(ReturnPath::create(this))
{
}

FolderSizeJob::~FolderSizeJob()
{
    cancel();
    m_return->close();
}

void FolderSizeJob::start(const QString &path)
{
    cancel();
    m_path = path;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    const quint64 run = ++m_run;
    const QByteArray native = nativePath(path);
    runInBackground([this, back = m_return, native, flag = m_cancel, run] {
        const qint64 bytes = FolderSizeNative(native, true, *flag).bytes;
        // The flag is checked again after the walk, so the partial total of a cancelled walk is
        // never posted.
        if (!flag->load())
            back->post([this, run, bytes] { land(run, bytes); });
    });
}

void FolderSizeJob::land(quint64 run, qint64 bytes)
{
    if (run != m_run || !m_running)
        return;   // cancelled after the measurement had ended
    m_running = false;
    emit finished(m_path, bytes);
}

void FolderSizeJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    m_running = false;
}

bool FolderSizeJob::isRunning() const
{
    return m_running;
}

bool folderSizePaneShouldMeasure(const QString &paneText, const QString &prompt)
{
    const QString shown = paneText.trimmed();
    return shown.isEmpty() || shown == prompt.trimmed();
}

QString folderSizePaneText(qint64 bytes, const QString &label)
{
    // Zero and negative totals leave the pane empty, so folderSizePaneShouldMeasure lets a later
    // click measure again.
    if (bytes <= 0)
        return {};
    return label + QLatin1Char(' ') + FormatSize(quint64(bytes));
}
