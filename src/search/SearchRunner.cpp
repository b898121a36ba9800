/*
 * Moves a FileSearchEngine's reports from its worker threads to this object's thread. The observer
 * callbacks fill an outbox under m_mutex and queue one drain. drain moves the batches into a
 * backlog, and emitSlice emits them in steps of at most kStepRows rows until the slice time runs
 * out, after which drain queues itself again. endSearch waits until the backlog is empty.
 */
#include "SearchRunner.h"

#include <QElapsedTimer>
#include <QFile>

namespace {
// A slice hands rows over in steps of kStepRows until kSliceMs have passed.
constexpr size_t kStepRows = 2048;
constexpr qint64 kSliceMs = 15;
} // namespace

SearchRunner::SearchRunner(QObject *parent) : QObject(parent) {}

SearchRunner::~SearchRunner()
{
    // Stops the engine without draining, so no signal is emitted from an object being destroyed.
    m_engine.stop();
}

void SearchRunner::Search(const QString &folder)
{
    // Hands over the previous search's remaining rows before its state is reset.
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_batches.clear();
        m_hasProgress = false;
        m_finished = false;
    }
    m_backlog.clear();
    m_frontDone = 0;
    m_endPending = false;
    const auto post = [this] {
        // Called with m_mutex held.
        if (!m_wakePosted) {
            m_wakePosted = true;
            QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
        }
    };
    FileSearchEngine::Observer observer;
    observer.found = [this, post](std::vector<SearchHit> &&batch) {
        std::lock_guard lock(m_mutex);
        m_batches.push_back(std::move(batch));
        post();
    };
    observer.progress = [this, post](const QByteArray &path) {
        std::lock_guard lock(m_mutex);
        m_progress = path;
        m_hasProgress = true;
        post();
    };
    observer.finished = [this, post] {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        post();
    };
    m_searching = true;
    m_engine.start(folder, options, std::move(observer));
}

void SearchRunner::Stop()
{
    if (!m_searching)
        return;
    m_engine.stop();
    // With 'everything', the backlog is emptied within this call rather than across turns of the
    // event loop.
    drain(true);
}

void SearchRunner::drain(bool everything)
{
    std::vector<std::vector<SearchHit>> batches;
    QByteArray progress;
    bool hasProgress, finished;
    {
        std::lock_guard lock(m_mutex);
        m_wakePosted = false;
        batches.swap(m_batches);
        progress.swap(m_progress);
        hasProgress = std::exchange(m_hasProgress, false);
        finished = std::exchange(m_finished, false);
    }
    for (std::vector<SearchHit> &batch : batches) {
        if (!batch.empty())
            m_backlog.push_back(std::move(batch));
    }
    if (finished && m_searching) {
        m_engine.wait();   // the workers have ended or are about to
        m_endPending = true;
    }
    emitSlice(everything);
    if (hasProgress)
        emit searchProgress(QFile::decodeName(progress));
    // Rows still waiting defer the end notice. A single continuation, marked by m_continuePosted,
    // keeps draining on the next turn of the event loop.
    if (!m_backlog.empty()) {
        if (!m_continuePosted) {
            m_continuePosted = true;
            QMetaObject::invokeMethod(this, [this] {
                m_continuePosted = false;
                drain();
            }, Qt::QueuedConnection);
        }
        return;
    }
    if (m_endPending && m_searching) {
        m_endPending = false;
        m_searching = false;
        emit endSearch();
    }
}

void SearchRunner::emitSlice(bool everything)
{
    QElapsedTimer slice;
    slice.start();
    while (!m_backlog.empty() && (everything || slice.elapsed() < kSliceMs)) {
        // The step leaves the backlog before it is handed over: a receiver may start another
        // search, which empties the backlog under our feet.
        std::vector<SearchHit> step;
        std::vector<SearchHit> &front = m_backlog.front();
        const size_t size = front.size();
        // With 5000 rows in the front batch, three steps hand over 2048, 2048 and 904 rows, while
        // m_frontDone advances to 2048, 4096 and 5000.
        const size_t end = everything ? size : std::min(size, m_frontDone + kStepRows);
        if (m_frontDone == 0 && end == size) {
            // An untouched batch that fits in one step is swapped out whole, moving no rows.
            step.swap(front);
        } else {
            step.assign(std::make_move_iterator(front.begin() + qsizetype(m_frontDone)),
                        std::make_move_iterator(front.begin() + qsizetype(end)));
        }
        m_frontDone = end;
        if (m_frontDone == size) {
            m_backlog.pop_front();
            m_frontDone = 0;
        }
        emit itemsFound(step);
    }
}
