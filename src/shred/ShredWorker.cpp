#include "ShredWorker.h"

#include <QFile>

namespace {
// At most one progress signal per interval: the window cannot show more, and a burst of
// small files would flood its event queue.
constexpr qint64 kProgressIntervalMs = 50;
}

ShredWorker::ShredWorker(Kind kind, QList<QByteArray> paths, TShredMethod method,
                         const std::atomic<bool> &cancel)
    : m_kind(kind), m_paths(std::move(paths)), m_method(method), m_cancel(cancel)
{
    qRegisterMetaType<ShredProgress>();
    qRegisterMetaType<ShredResult>();
}

void ShredWorker::relay(const ShredProgress &state)
{
    // A new file's caption must reach the window even inside a burst of small files, so a
    // pending state keeps its newFile mark until it is sent.
    const bool newFile = state.newFile || (m_hasPending && m_pending.newFile);
    m_pending = state;
    m_pending.newFile = newFile;
    m_hasPending = true;
    if (m_sinceEmit.isValid() && m_sinceEmit.elapsed() < kProgressIntervalMs)
        return;
    m_sinceEmit.start();
    m_hasPending = false;
    emit progress(m_pending);
}

void ShredWorker::run()
{
    TShredder shredder;
    shredder.setCancelFlag(&m_cancel);
    shredder.setProgressCallback([this](const ShredProgress &state) { relay(state); });
    ShredResult result;
    QList<ShredFailure> notBegun;
    if (m_kind == Kind::Wipe) {
        shredder.IntMethod = smUSDOD_E;
        result.outcome = shredder.OverwriteDriveFreeSpace(QFile::decodeName(m_paths.value(0)));
        result.reservedLeft = shredder.wipeReservedLeft();
    } else {
        shredder.IntMethod = m_method;
        for (const QByteArray &path : m_paths) {
            if (m_cancel.load())
                notBegun.append({QFile::decodeName(path), ShredFailure::Untouched, {}, {}});
            else
                shredder.DestroyFileOrDir(path);
        }
        result.outcome = shredder.FLastIntShredResult;
    }
    if (m_hasPending)
        emit progress(m_pending);
    result.failures = shredder.failures() + notBegun;
    result.stopped = shredder.stoppedFile();
    result.bytesWritten = shredder.bytesWritten();
    emit finished(result);
}
