/*
 * Runs one ShredWorker on its own QThread and mirrors its queued progress into a
 * TRVProgressDialog. The worker's finished signal only stores the result and quits the thread. The
 * thread's own finished signal then frees the dialog, emits the stored result and schedules the
 * job's deletion.
 */
#include "ShredJob.h"

#include "ShredCommands.h"

#include "RVProgressDialog.h"

#include <QThread>
#include <QTimer>

ShredJob::ShredJob(ShredWorker::Kind kind, QList<QByteArray> paths, TShredMethod method,
                   QWidget *parent, int posX, int posY)
    : QObject(parent),
      m_dialog(new TRVProgressDialog(parent)),
      m_thread(new QThread(this)),
      m_worker(std::make_unique<ShredWorker>(kind, std::move(paths), method, m_cancel)),
      m_method(method)
{
    m_dialog->setShowTimeRemaining(true);
    // A coordinate of 0 or less keeps the dialog's current value on that axis, so posX=300, posY=0
    // moves the dialog only horizontally.
    if (posX > 0 || posY > 0)
        m_dialog->move(posX > 0 ? posX : m_dialog->x(), posY > 0 ? posY : m_dialog->y());
    connect(m_dialog, &TRVProgressDialog::cancelRequested, this, &ShredJob::cancel);

    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker.get(), &ShredWorker::run);
    connect(m_worker.get(), &ShredWorker::progress, this, &ShredJob::showProgress);
    // The result is kept until the thread has really ended: only then is the work over.
    connect(m_worker.get(), &ShredWorker::finished, this, [this](const ShredResult &r) {
        m_result = r;
        m_thread->quit();
    });
    connect(m_thread, &QThread::finished, this, [this] {
        delete m_dialog;
        emit finished(m_result);
        deleteLater();
    });
}

ShredJob::~ShredJob()
{
    m_cancel = true;
    m_thread->quit();
    // The worker holds m_cancel by reference, so it must have returned before the job's members
    // are destroyed.
    m_thread->wait();
    delete m_dialog;
}

void ShredJob::start()
{
    QTimer::singleShot(kProgressShowDelayMs, m_dialog, [dialog = m_dialog] { dialog->show(); });
    m_thread->start();
}

void ShredJob::cancel()
{
    m_cancel = true;
}

void ShredJob::showProgress(const ShredProgress &p)
{
    // The QPointer is null once the parent window has freed the dialog, so progress that arrives
    // later is dropped.
    if (!m_dialog)
        return;
    if (p.newFile)
        m_dialog->restartEstimate();
    m_dialog->setTitle(ShredProgressCaption(p, m_method));
    m_dialog->setI64Min(p.minimum);
    m_dialog->setI64Max(p.maximum);
    m_dialog->setI64Position(p.position);
}
