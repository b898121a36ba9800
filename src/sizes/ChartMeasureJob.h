#pragma once
// Measures the items of the shown folder for the size chart on a background thread, one
// after the other in list order, and hands each bar over as soon as it is measured, so the
// chart fills while the window stays alive. Folders mode measures only the folders (their
// whole tree), files mode only the other items (their own size).
//
// One measurement at a time: starting another, or cancel(), drops the first at once; its
// worker stops at its next entry (or, stuck on a mount that does not answer, whenever the
// mount does) and nothing more of it arrives. Nothing waits for the worker. Lives on the GUI
// thread.
#include "SizeChartData.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>

namespace rv::platform {
class ReturnPath;
}

class ChartMeasureJob : public QObject
{
    Q_OBJECT
public:
    explicit ChartMeasureJob(QObject *parent = nullptr);
    ~ChartMeasureJob() override;   // cancels a running measurement without waiting for it

    void start(const QList<ChartItem> &items, bool foldersMode);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // One measured item that gets a bar: its place among the items given to start(), its
    // value (chartValue) and the item. In list order.
    void barMeasured(int index, qint64 value, const ChartItem &item);
    // Every item is measured. Not emitted for a cancelled measurement.
    void finished();

private:
    void land(quint64 run, int index, qint64 value, bool last);

    std::shared_ptr<rv::platform::ReturnPath> m_return;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QList<ChartItem> m_items;
    quint64 m_run = 0;
    bool m_running = false;
};
