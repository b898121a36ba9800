#pragma once
// The progress window of the copies, moves and deletions ("Copie", "Déplacement"). It does not
// block the main window: the user goes on browsing while it runs. For the running job it shows
// the current item, the bytes done with the speed beside them, the items done and the time
// left; below, the pastes waiting their turn; at the end of each job, the items that failed,
// one line each with the reason, which stay listed until the window is closed.
//
// "Annuler" stops the running job (its worker stops after its current block); closing the
// window while a job runs stops it and every waiting one. When the last job has ended the
// window goes away by itself, unless failures are listed: it then stays until closed.
// GUI thread only; the worker's reports reach it by queued signals.
#include "TransferEngine.h"

#include <QDialog>
#include <QElapsedTimer>

#include <deque>
#include <utility>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TFormTransfert : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTransfert(QWidget *parent = nullptr);

    // A job starts: the progress lines are reset and "Annuler" offered. When the window is
    // not on screen, the failures of earlier jobs (already seen) are cleared.
    void beginJob(const QString &title);
    // The job has ended; the window stays as it is until the next job or queueDone().
    void endJob();
    // Nothing runs nor waits any more: the window hides, or, with failures listed, stays
    // with a "Fermer" button.
    void queueDone();
    bool isRunning() const { return m_running; }

    // The descriptions of the jobs waiting their turn, in order (empty: the list is hidden).
    void setWaiting(const QStringList &descriptions);
    QStringList waiting() const;
    // Lists each error of a job that ended: the item, then the reason.
    void addFailures(const QList<TransferError> &errors);
    // The listed failures as "item : reason" lines.
    QStringList failures() const;

    // "1 h 05 min", "3 min 20 s", "12 s".
    static QString formatDuration(qint64 seconds);

public slots:
    void showProgress(const TransferProgress &progress);

signals:
    void cancelRequested();      // the running job
    void cancelAllRequested();   // the running job and those waiting

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void requestCancel();
    void requestCancelAll();
    QString text(const char *key, const QString &designText) const;
    // Bytes per second over the last few seconds of the job.
    qint64 speed(qint64 bytesDone);
    QList<QWidget *> progressLines() const;

    QLabel *LabelElement;
    QProgressBar *ProgressBarTransfert;
    QLabel *LabelOctets;
    QLabel *LabelVitesse;
    QLabel *LabelElements;
    QLabel *LabelTempsRestant;
    QLabel *LabelAttente;
    QListWidget *ListeAttente;
    QLabel *LabelEchecs;
    QTreeWidget *ListeEchecs;
    QPushButton *BoutonAnnuler;
    QPushButton *BoutonFermer;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;   // (ms since the job began, bytes done)
    bool m_running = false;
    bool m_cancelRequested = false;
};
