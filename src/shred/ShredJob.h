#pragma once
// One shred or wipe on a worker thread behind one progress window. The window appears only
// when the work outlasts kProgressShowDelayMs. The caller connects finished() and calls
// start(); nothing here waits: finished() comes from the window's event loop once the worker
// has returned and its thread has ended, and the job then deletes itself.
//
// Deleting the job before that (its parent window goes) cancels the worker and waits for it:
// the shredder stops at its next block, so that wait is short, and nothing is left writing
// behind the program's back.
#include "ShredWorker.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QThread;
class QWidget;
class TRVProgressDialog;

// A shred that ends sooner shows no progress window at all.
inline constexpr int kProgressShowDelayMs = 400;

class ShredJob : public QObject
{
    Q_OBJECT
public:
    // posX/posY: where the progress window goes (0: where the system puts it). GUI thread only.
    ShredJob(ShredWorker::Kind kind, QList<QByteArray> paths, TShredMethod method,
             QWidget *parent, int posX = 0, int posY = 0);
    ~ShredJob() override;

    void start();
    // Asks the worker to stop at its next block; finished() still comes, with what the
    // cancel stopped.
    void cancel();
    bool isCancelled() const { return m_cancel.load(); }

signals:
    void finished(const ShredResult &result);

private:
    void showProgress(const ShredProgress &p);

    std::atomic<bool> m_cancel{false};
    QPointer<TRVProgressDialog> m_dialog;   // also freed with its parent window
    QThread *m_thread = nullptr;            // a child: ended in the destructor before it goes
    std::unique_ptr<ShredWorker> m_worker;  // lives on m_thread until that ends
    ShredResult m_result;
    TShredMethod m_method;
};
