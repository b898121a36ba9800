#pragma once
// One transfer job on a worker thread under a progress window: its own, or one shared by a
// queue of jobs. The window appears only when the job outlasts kTransferShowDelayMs; it never
// blocks the main window. The caller connects finished() and calls start();
// nothing here waits: finished() comes from the window's event loop once the job has
// returned and its thread has ended, and the run then deletes itself.
//
// Deleting the run before that (its parent window goes) cancels the job and waits for it:
// the paste engine stops after its current block and removes its temporary files, so that
// wait is short and nothing is left half-written. GUI thread only.
#include "TransferEngine.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

class QThread;
class QWidget;
class TFormTransfert;

// A job that ends sooner shows no progress window at all.
inline constexpr int kTransferShowDelayMs = 500;

// The job receives the cancel flag (set by the window's button or by stop()) and a progress
// function it may call from its thread.
using TransferJob = std::function<TransferResult(const std::atomic<bool> &cancel,
                                                 const TTransferEngine::ProgressFn &progress)>;

class TransferJobRun : public QObject
{
    Q_OBJECT
public:
    // With 'form', the job shows in that window, which stays after the job (for the next one
    // of a queue); without, the run makes its own window and deletes it at the end.
    TransferJobRun(QWidget *parent, const QString &title, TransferJob job, TFormTransfert *form = nullptr);
    ~TransferJobRun() override;

    void start();
    // Cancels the job for a quit: finished() still comes, and the caller tells nothing more.
    void stop();
    bool isStopped() const { return m_stopped; }

signals:
    // Emitted on the worker's thread; the progress window gets it queued.
    void progress(const TransferProgress &progress);
    void finished(const TransferResult &result);

private:
    std::atomic<bool> m_cancel{false};
    bool m_stopped = false;
    const bool m_ownsForm;
    const QString m_title;
    QPointer<TFormTransfert> m_form;   // also freed with its parent window
    QThread *m_thread = nullptr;       // a child: ended in the destructor before it goes
    TransferResult m_result;           // written by the job, read once its thread has ended
};
