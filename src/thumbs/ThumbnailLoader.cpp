#include "ThumbnailLoader.h"

#include "BackgroundPool.h"

#include <QCoreApplication>
#include <QHash>
#include <QThreadPool>

#include <mutex>
#include <vector>

namespace {

constexpr int kExitWaitMs = 3000;

// The thumbnail workers: their own threads, so that folder reads on the background pool never
// wait behind decoding. Never joined while the program runs (a decode stuck on a dead mount
// ends on its own); when the application object goes, the picture being decoded is given a
// few seconds to end, since the image plugins it uses are unloaded with the application.
QThreadPool *thumbnailPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        p->setExpiryTimeout(10000);
        qAddPostRoutine([] { thumbnailPool()->waitForDone(kExitWaitMs); });
        return p;
    }();
    return pool;
}

std::shared_ptr<const ThumbnailerTable> sharedThumbnailers()
{
    // Never destroyed: a worker may still hold it while the program ends.
    static const auto *table = new std::shared_ptr<const ThumbnailerTable>(
        std::make_shared<const ThumbnailerTable>(ThumbnailerTable::load()));
    return *table;
}

constexpr qsizetype kHeldBytes = 96 * 1024 * 1024;

} // namespace

struct ThumbnailLoader::Shared
{
    struct Request
    {
        QByteArray path;
        qint64 mtimeNs = 0;
        quint64 seq = 0;
    };
    std::mutex mutex;
    std::vector<Request> stack;        // newest at the back; older copies of a path are stale
    QHash<QByteArray, quint64> waiting;  // path → seq of its live request
    QHash<QByteArray, int> serving;      // paths being made now
    quint64 nextSeq = 0;
    int running = 0;
    int limit = 256;
    int edge = 96;

    // Takes the newest live request; false when none is left (the worker then ends).
    bool take(Request &request)
    {
        while (!stack.empty()) {
            request = std::move(stack.back());
            stack.pop_back();
            const auto live = waiting.constFind(request.path);
            if (live != waiting.cend() && *live == request.seq) {
                waiting.erase(live);
                serving[request.path] += 1;
                return true;
            }
        }
        return false;
    }

    // Keeps only the newest 'limit' live requests.
    void trim()
    {
        if (limit <= 0 || waiting.size() <= limit)
            return;
        size_t drop = 0;
        while (waiting.size() > limit && drop < stack.size()) {
            const Request &old = stack[drop++];
            const auto live = waiting.constFind(old.path);
            if (live != waiting.cend() && *live == old.seq)
                waiting.erase(live);
        }
        stack.erase(stack.begin(), stack.begin() + qsizetype(drop));
    }
};

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()),
      m_return(rv::platform::ReturnPath::create(this))
{
    m_held.setMaxCost(kHeldBytes / 1024);
}

ThumbnailLoader::~ThumbnailLoader()
{
    m_return->close();
    clear();
}

void ThumbnailLoader::setEdge(int edge)
{
    edge = qMax(1, edge);
    if (edge == m_edge)
        return;
    m_edge = edge;
    m_held.clear();
    std::lock_guard lock(m_shared->mutex);
    m_shared->edge = edge;
    m_shared->stack.clear();
    m_shared->waiting.clear();
}

void ThumbnailLoader::setQueueLimit(int limit)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->limit = limit;
}

int ThumbnailLoader::pendingCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->waiting.size() + m_shared->serving.size());
}

void ThumbnailLoader::clear()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->stack.clear();
    m_shared->waiting.clear();
}

QImage ThumbnailLoader::thumbnail(const QByteArray &path, qint64 mtimeNs, bool *hasNone, bool ask)
{
    if (hasNone)
        *hasNone = false;
    if (const Held *held = m_held.object(path); held && held->mtimeNs == mtimeNs) {
        if (hasNone)
            *hasNone = held->none;
        return held->image;
    }
    if (!ask)
        return {};
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->serving.contains(path)) {
            // Asked again: it moves to the top, the older copy goes stale.
            const quint64 seq = ++m_shared->nextSeq;
            m_shared->waiting.insert(path, seq);
            m_shared->stack.push_back({path, mtimeNs, seq});
            m_shared->trim();
        }
    }
    startWorkers();
    return {};
}

void ThumbnailLoader::startWorkers()
{
    const int workers = thumbnailPool()->maxThreadCount();
    std::lock_guard lock(m_shared->mutex);
    while (m_shared->running < workers && m_shared->running < m_shared->waiting.size()) {
        ++m_shared->running;
        const ThumbnailMaker maker(sharedThumbnailers());
        // The job touches the loader only through the return path, which runs nothing once the
        // loader is gone.
        thumbnailPool()->start([this, shared = m_shared, back = m_return, maker] {
            rv::platform::lowerBackgroundPriority();
            for (;;) {
                Shared::Request request;
                int edge = 0;
                {
                    std::lock_guard lock(shared->mutex);
                    if (!shared->take(request)) {
                        --shared->running;
                        return;
                    }
                    edge = shared->edge;
                }
                const ThumbnailOutcome outcome = maker.obtain(request.path, edge);
                {
                    std::lock_guard lock(shared->mutex);
                    if (--shared->serving[request.path] <= 0)
                        shared->serving.remove(request.path);
                }
                back->post([this, request, edge, outcome] {
                    deliver(request.path, request.mtimeNs, edge, outcome);
                });
            }
        });
    }
}

void ThumbnailLoader::deliver(const QByteArray &path, qint64 mtimeNs, int edge, const ThumbnailOutcome &outcome)
{
    if (edge != m_edge)
        return;   // made for another size: asked again when painted
    auto *held = new Held{outcome.image, mtimeNs, outcome.image.isNull()};
    m_held.insert(path, held, int(qMax<qsizetype>(1, outcome.image.sizeInBytes() / 1024)));
    emit ready(path, outcome.source);
}
