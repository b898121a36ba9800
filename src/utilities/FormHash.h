#pragma once
// The fingerprint window: CRC-32, MD5 and SHA-512 of the file selected in the main window,
// computed on worker threads while the window stays responsive (a bar and a cancel button
// appear when the work outlasts a second). A digest pasted in "Comparer" is checked against
// the three. Stays on top; deletes itself when closed; several may be open at once.
// GUI thread only.
#include "FileDigests.h"
#include "SelectionList.h"

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

class TFormHash : public QWidget
{
    Q_OBJECT
public:
    // 'selection' gives the main window's current selection; the window computes for its
    // first item when shown, and for the then-selected item on Recalculer. The caller has
    // checked that the selection holds exactly one file.
    TFormHash(QWidget *mainWindow, std::function<SelectionList()> selection);
    ~TFormHash() override;

    bool isComputing() const { return m_watcher.isRunning(); }
    const FileDigests &digests() const { return m_digests; }

signals:
    // The digests are on show, or the computation ended without them.
    void computed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void applyTexts();
    void storeItem(const SelectionItem &item);
    void showItem();
    void compute();
    void showDigests();
    void showProgress(qint64 done, qint64 total);
    void compareDigest();
    void PngRecalcClick();
    void cancelComputation();

    std::function<SelectionList()> m_selection;
    QWidget *m_mainWindow;
    QByteArray m_path;          // by its bytes
    QString m_caption;
    FileDigests m_digests;
    std::atomic<bool> m_cancel{false};
    QFutureWatcher<FileDigests> m_watcher;
    QTimer *m_slowTimer = nullptr;
    bool m_shown = false;

    QLabel *LabelInfo = nullptr;
    QLabel *NomDuFichier = nullptr;
    QLabel *Chemin = nullptr;
    QLineEdit *MemoCRC32 = nullptr;
    QLineEdit *MemoMD5 = nullptr;
    QPlainTextEdit *MemoSHA512 = nullptr;
    QLineEdit *EditComparer = nullptr;
    QLabel *LabelVerdict = nullptr;
    QProgressBar *ProgressBarHash = nullptr;
    QPushButton *BtnAnnuler = nullptr;
    QStatusBar *StatusBarMD5 = nullptr;
    QPushButton *PngRecalc = nullptr;
    QPushButton *PngFermer = nullptr;
};
