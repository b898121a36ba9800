/*
 * Runs each chart measurement as one background task per start() and posts every result back
 * through the return path, where land() keeps only results of the current run. The run counter and
 * the running flag together drop posts that a cancel or a newer start() has made stale. The shared
 * cancel flag stops the worker itself between items and inside a folder walk.
 */
#include "ChartMeasureJob.h"

#include "BackgroundPool.h"
#include "FileStatus.h"
#include "FolderSize.h"

using namespace rv::platform;

namespace {

// The size the chart shows for one item; -1 for an item that is gone.
qint64 measureItem(const ChartItem &item, const std::atomic<bool> &cancel)
{
    if (item.isFolder)
        return FolderSizeNative(item.native, true, cancel).bytes;
    NodeStat st;
    return statPath(item.native, st) ? st.size : -1;
}

} // namespace

ChartMeasureJob::ChartMeasureJob(QObject *parent) : QObject(parent), m_return(ReturnPath::create(this))
{
}

ChartMeasureJob::~ChartMeasureJob()
{
    cancel();
    m_return->close();
}

void ChartMeasureJob::start(const QList<ChartItem> &items, bool foldersMode)
{
    cancel();
    m_items = items;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    const quint64 run = ++m_run;
    runInBackground([back = m_return, items, foldersMode, flag = m_cancel, run, this] {
        // 'this' only travels back through the return path, which drops it once closed.
        int lastIndex = -1;
        // The last item of the chosen kind gets the 'last' mark, so finished() follows its bar;
        // e.g. items folder, file, folder in folders mode give lastIndex 2.
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].isFolder == foldersMode)
                lastIndex = i;
        }
        for (int i = 0; i <= lastIndex && !flag->load(); ++i) {
            const ChartItem &item = items[i];
            if (item.isFolder != foldersMode)
                continue;
            const qint64 size = measureItem(item, *flag);
            // An item without a caption is still measured but posts -1, so land() emits no bar for
            // it yet can still end the run when it is the last one.
            const qint64 value = item.caption.isEmpty() ? -1 : chartValue(size, foldersMode);
            if (!flag->load())
                back->post([this, run, i, value, last = i == lastIndex] { land(run, i, value, last); });
        }
        // With no item of the chosen kind, a single post ends the run at once, so finished() is
        // still emitted.
        if (lastIndex < 0 && !flag->load())
            back->post([this, run] { land(run, -1, -1, true); });
    });
}

void ChartMeasureJob::land(quint64 run, int index, qint64 value, bool last)
{
    if (run != m_run || !m_running)
        return;   // a measurement cancelled after this result was posted
    if (index >= 0 && value >= 0)
        emit barMeasured(index, value, m_items[index]);
    if (last) {
        m_running = false;
        emit finished();
    }
}

void ChartMeasureJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    m_running = false;
}
