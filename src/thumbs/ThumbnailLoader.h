#pragma once
// Serves thumbnails to a view without ever making one on the GUI thread.
//
// Strategy. The view asks for the thumbnail of each item it paints; what is not in memory is
// put on a stack and a few workers (one per processor, at background priority) take from its
// top, so the items painted last (those on screen after a scroll) come first. The stack keeps
// only the newest requests (setQueueLimit): items scrolled past are dropped and asked again if
// they come back into sight, so a fast scroll through thousands of photos never leaves the
// workers busy with pictures no longer shown. clear() forgets every waiting request, for a
// new folder; a picture being decoded then ends and is kept, its key being its path and time.
// Results come back through the event loop as QImages (fitted into the edge), kept in a
// memory cache bounded in bytes.
//
// Thread use: the object lives on the GUI thread; its workers share only the request stack
// and a ReturnPath with it, never the object itself, so it may go at any time.
#include "ThumbnailMaker.h"

#include <QCache>
#include <QObject>

#include <memory>

namespace rv::platform { class ReturnPath; }

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The edge of the thumbnails in pixels (1 and above). A new edge forgets what is held.
    void setEdge(int edge);
    int edge() const { return m_edge; }

    // The thumbnail of 'path' as the file was at 'mtimeNs' when it is known. Otherwise returns
    // a null image and, unless the file is known to have none ('hasNone') or 'ask' is false,
    // asks the workers.
    QImage thumbnail(const QByteArray &path, qint64 mtimeNs, bool *hasNone = nullptr, bool ask = true);
    // Forgets the waiting requests (the images held stay).
    void clear();

    // How many waiting requests are kept (the newest); 0 keeps them all. 256 by default.
    void setQueueLimit(int limit);
    // Requests waiting or being served.
    int pendingCount() const;

signals:
    // A request has been served; the thumbnail() of 'path' now answers.
    void ready(const QByteArray &path, ThumbnailOutcome::Source source);

private:
    struct Shared;
    struct Held
    {
        QImage image;
        qint64 mtimeNs = 0;
        bool none = false;
    };
    void startWorkers();
    void deliver(const QByteArray &path, qint64 mtimeNs, int edge, const ThumbnailOutcome &outcome);

    int m_edge = 96;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<rv::platform::ReturnPath> m_return;
    QCache<QByteArray, Held> m_held;
};
