#include "TransferJobRun.h"

#include "FormTransfert.h"

#include <QThread>
#include <QTimer>

TransferJobRun::TransferJobRun(QWidget *parent, const QString &title, TransferJob job)
    : QObject(parent), m_form(new TFormTransfert(parent))
{
    qRegisterMetaType<TransferProgress>();
    qRegisterMetaType<TransferResult>();
    m_form->setWindowTitle(title);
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
            m_form->setFinished();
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
    delete m_form;
}

void TransferJobRun::start()
{
    QTimer::singleShot(kTransferShowDelayMs, m_form, [form = m_form] { form->show(); });
    m_thread->start();
}

void TransferJobRun::stop()
{
    m_stopped = true;
    m_cancel = true;
}
