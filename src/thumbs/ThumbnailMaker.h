#pragma once
// Makes the thumbnail of one file, or finds it in the desktop's shared cache.
//
// A cached thumbnail counts only when its Thumb::URI names the file and its Thumb::MTime
// equals the file's modification time in whole seconds; the box of the asked edge is looked
// at first, then the larger ones (made by another program, they are as good once scaled
// down). Otherwise images are decoded at a reduced size straight away (a 3000×2000 photo is
// never held whole) and other files go to the desktop's thumbnailer for their type, with a
// timeout. A new thumbnail is written to the cache box of the edge, named as every program of
// the desktop names it; a file that could not be made gets a failure record instead and is
// not tried again until it changes. A file that cannot be read, that lies inside the cache or
// that is no regular file gets nothing and leaves the cache alone.
//
// Thread use: obtain() is safe on any thread and on many at once (it holds no state besides
// the constant table); it blocks for the decoding, so it belongs on workers.
#include "Thumbnailers.h"

#include <QImage>

#include <memory>

struct ThumbnailOutcome
{
    enum Source {
        Cached,   // found in the cache
        Made,     // made now (and written to the cache when it could be)
        Failed,   // could not be made, now or at an earlier try
        None,     // no thumbnail for this kind of entry: unreadable, folder, unknown type
    };
    Source source = None;
    QImage image;   // fitted into the asked edge, null unless Cached or Made
};

class ThumbnailMaker
{
public:
    // 'thumbnailers' may be empty (images only). 'program' names the failure folder
    // ("ravendole-1.0.0.0"); empty: the program's own.
    explicit ThumbnailMaker(std::shared_ptr<const ThumbnailerTable> thumbnailers,
                            QByteArray program = {});

    // The thumbnail of the file 'path' (absolute, the real bytes) fitted into edge × edge.
    ThumbnailOutcome obtain(const QByteArray &path, int edge) const;

    // The seconds given to a thumbnailer before it is killed.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The cached thumbnail at 'thumbPath' when it is valid for 'uri' and 'mtime' (seconds).
    static QImage readCached(const QByteArray &thumbPath, const QByteArray &uri, qint64 mtime);

private:
    QImage makeImage(const QByteArray &path, const QString &mimeType, int box) const;
    QImage runThumbnailer(const Thumbnailer &thumbnailer, const QByteArray &path,
                          const QByteArray &uri, int box) const;
    void store(QImage image, const QByteArray &thumbPath, const QByteArray &uri, qint64 mtime,
               qint64 size, const QString &mimeType) const;

    std::shared_ptr<const ThumbnailerTable> m_thumbnailers;
    QByteArray m_program;
    int m_timeoutMs = 10000;
};
