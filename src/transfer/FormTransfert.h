#pragma once
// The progress window of a copy, move or deletion ("Copie", "Déplacement"): the current item,
// the bytes and items done, the time left and a cancel button. It only shows what the worker
// reports; closing it or pressing the button asks the worker to stop after its current block.
// GUI thread only; the worker's reports reach it by queued signals.
#include "TransferEngine.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class TFormTransfert : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTransfert(QWidget *parent = nullptr);

    // Once the work is over the window may close without asking for a cancel.
    void setFinished() { m_finished = true; }

    // "1 h 05 min", "3 min 20 s", "12 s".
    static QString formatDuration(qint64 seconds);

public slots:
    void showProgress(const TransferProgress &progress);

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void requestCancel();
    QString text(const char *key, const QString &designText) const;

    QLabel *LabelElement;
    QProgressBar *ProgressBarTransfert;
    QLabel *LabelOctets;
    QLabel *LabelElements;
    QLabel *LabelTempsRestant;
    QPushButton *BoutonAnnuler;
    QElapsedTimer m_clock;
    bool m_finished = false;
    bool m_cancelRequested = false;
};
