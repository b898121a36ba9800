#pragma once
// Carries a FileSearchEngine's reports to the thread that owns this object (the window's):
// batches of results, the progress path and the end notice arrive there as signals, so the
// receivers need no locking. GUI-free (QtCore only).
//
// The workers never wait for the owner thread: they drop their reports into an outbox and
// post one wake-up while the outbox is unread. That is what lets Stop() wait for the workers
// on the owner thread without a deadlock, and then hand over what they left before it
// returns. Under the lock the workers and the owner only move whole batches: neither copies
// results while the other waits.
//
// The owner thread takes the results in slices of a few milliseconds' work each, with a turn
// of its event loop between two slices: a search finding a million names in a few seconds
// keeps its window painting and answering. The end notice comes after the last slice.
#include "FileSearch.h"

#include <QObject>

#include <deque>
#include <mutex>

class SearchRunner : public QObject
{
    Q_OBJECT
public:
    explicit SearchRunner(QObject *parent = nullptr);
    ~SearchRunner() override;   // stops a running search without emitting anything

    // The options of the next search; reset() puts them back to their reset values.
    SearchOptions options;

    // Starts a search below 'folder' ("" is "/"). A running search is stopped first (its end
    // notice is emitted then).
    void Search(const QString &folder);
    // Stops the running search and waits for its workers; its last results and its end
    // notice are emitted before this returns. Nothing happens when no search runs.
    void Stop();
    bool isSearching() const { return m_searching; }

    qint64 TotalFileCount() const { return m_engine.totalFileCount(); }
    qint64 entriesExamined() const { return m_engine.entriesExamined(); }

    void setHandoverInterval(std::chrono::milliseconds interval) { m_engine.setHandoverInterval(interval); }
    void setWorkerCount(int count) { m_engine.setWorkerCount(count); }

signals:
    void itemsFound(const std::vector<SearchHit> &batch);
    void searchProgress(const QString &path);
    void endSearch();

private:
    // Takes what the workers left; hands over results for at most one slice of time (all of
    // them when 'everything'), and the end notice once nothing is left.
    void drain(bool everything = false);
    void emitSlice(bool everything);

    FileSearchEngine m_engine;
    bool m_searching = false;

    std::mutex m_mutex;              // guards the outbox
    std::vector<std::vector<SearchHit>> m_batches;
    QByteArray m_progress;
    bool m_hasProgress = false;
    bool m_finished = false;
    bool m_wakePosted = false;

    // Owner thread only: batches taken from the outbox, not yet handed over, the first one
    // handed over up to m_frontDone.
    std::deque<std::vector<SearchHit>> m_backlog;
    size_t m_frontDone = 0;
    bool m_endPending = false;
    bool m_continuePosted = false;
};
