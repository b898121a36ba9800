#include "SearchRunner.h"

#include <QFile>

SearchRunner::SearchRunner(QObject *parent) : QObject(parent) {}

SearchRunner::~SearchRunner()
{
    m_engine.stop();
}

void SearchRunner::Search(const QString &folder)
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_hits.clear();
        m_hasProgress = false;
        m_finished = false;
    }
    const auto post = [this] {
        // Called with m_mutex held.
        if (!m_wakePosted) {
            m_wakePosted = true;
            QMetaObject::invokeMethod(this, &SearchRunner::drain, Qt::QueuedConnection);
        }
    };
    FileSearchEngine::Observer observer;
    observer.found = [this, post](std::vector<SearchHit> &&batch) {
        std::lock_guard lock(m_mutex);
        if (m_hits.empty())
            m_hits.swap(batch);
        else
            std::move(batch.begin(), batch.end(), std::back_inserter(m_hits));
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
    drain();
}

void SearchRunner::drain()
{
    std::vector<SearchHit> hits;
    QByteArray progress;
    bool hasProgress, finished;
    {
        std::lock_guard lock(m_mutex);
        m_wakePosted = false;
        hits.swap(m_hits);
        progress.swap(m_progress);
        hasProgress = std::exchange(m_hasProgress, false);
        finished = std::exchange(m_finished, false);
    }
    if (!hits.empty())
        emit itemsFound(hits);
    if (hasProgress)
        emit searchProgress(QFile::decodeName(progress));
    if (finished && m_searching) {
        m_engine.wait();   // the workers have ended or are about to
        m_searching = false;
        emit endSearch();
    }
}
