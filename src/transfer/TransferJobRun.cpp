#include "TransferJobRun.h"

#include "FormTransfert.h"

#include <QThread>
#include <QTimer>

TransferJobRun::TransferJobRun(QWidget *parent, const QString &title, TransferJob job, TFormTransfert *form)
    : QObject(parent), m_ownsForm(form == nullptr), m_title(title), m_form(form ? form : new TFormTransfert(parent))
{
    qRegisterMetaType<TransferProgress>();
    qRegisterMetaType<TransferResult>();
    // Reports still queued when the job ends are delivered before the end below: both are
    // posted to the GUI thread in the order the worker sent them.
    connect(this, &TransferJobRun::progress, m_form, &TFormTransfert::showProgress);
    connect(m_form, &TFormTransfert::cancelRequested, this, [this] { m_cancel = true; });

    // The job touches only the cancel flag, this object (to emit) and the result, which all
    // outlive the thread: the destructor waits for it.
    m_thread = QThread::create([this, job = std::move(job)] {
        m_result = job(m_cancel, [this](const TransferProgress &p) { emit progress(p); });
    });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, [this] {
        if (m_form) {
            m_form->endJob();
            if (m_ownsForm)
                delete m_form;
        }
        emit finished(m_result);
        deleteLater();
    });
}

TransferJobRun::~TransferJobRun()
{
    m_cancel = true;
    m_thread->wait();
    if (m_ownsForm)
        delete m_form;
    else if (m_form)
        m_form->endJob();
}

void TransferJobRun::start()
{
    m_form->beginJob(m_title);
    // Tied to the run: a job over before the delay shows nothing.
    QTimer::singleShot(kTransferShowDelayMs, this, [this] {
        if (m_form)
            m_form->show();
    });
    m_thread->start();
}

void TransferJobRun::stop()
{
    m_stopped = true;
    m_cancel = true;
}
