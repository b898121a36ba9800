#pragma once
// Carries a shred or a wipe onto a worker thread: the engine runs in run(), its progress
// comes back as queued signals, at most one every 50 ms (the last state of a burst is never
// lost: it goes out with the next block or at the end).
#include "Shredder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <atomic>

struct ShredResult
{
    TShredOutcome outcome = soDone;
    // What was left as it was and why; after a cancel, the items not begun (Untouched).
    QList<ShredFailure> failures;
    ShredStop stopped;          // the file whose passes the cancel stopped
    qint64 reservedLeft = 0;    // a wipe: the administrator's part it could not write
    qint64 bytesWritten = 0;
};
Q_DECLARE_METATYPE(ShredProgress)
Q_DECLARE_METATYPE(ShredResult)

class ShredWorker : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Shred, Wipe };

    // Shred: 'paths' in the order they are to be shredded. Wipe: paths[0] is on the volume.
    ShredWorker(Kind kind, QList<QByteArray> paths, TShredMethod method,
                const std::atomic<bool> &cancel);
    void run();

signals:
    void progress(const ShredProgress &state);
    void finished(const ShredResult &result);

private:
    void relay(const ShredProgress &state);

    const Kind m_kind;
    const QList<QByteArray> m_paths;   // real bytes: names that are not UTF-8 survive
    const TShredMethod m_method;
    const std::atomic<bool> &m_cancel;
    QElapsedTimer m_sinceEmit;
    ShredProgress m_pending;
    bool m_hasPending = false;
};
