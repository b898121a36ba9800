#pragma once
// The simple rename window: a pattern with one "$", a start number whose length is the width
// of the numbers, an optional zip of the originals, and a preview of every old and new name
// (names already taken marked) kept up to date while the pattern is typed.
//
// The archive and the renames run on a worker thread; Esc sets the stop flag, which ends the
// renames (an archive already asked for is still completed, so that it is never half made).
// A refused pattern or number leaves the window open with the focus in the faulty field;
// after a run the window closes.
#include "RenamePlan.h"
#include "SelectionList.h"

#include <QDialog>
#include <QFutureWatcher>

#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;

class TFormRenommer : public QDialog
{
    Q_OBJECT
public:
    // 'items' is the selection of the main list when the command starts, in list order;
    // 'currentFolder' the folder shown in the main window, where the archive goes.
    TFormRenommer(QWidget *parent, SelectionList items, QString currentFolder);
    // Waits for a run still going (it is told to stop first).
    ~TFormRenommer() override;

    bool isRunning() const { return m_watcher.isRunning(); }

signals:
    // The preview table shows the plan for the current pattern and number.
    void previewUpdated();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void buildLayout();
    void FormKeyPress();
    void ButtonDoRenameClick();
    // Shows the fault of the pattern or the number and puts the focus in its field; true
    // when there is none ('pattern' then holds what the fields say).
    bool acceptPattern(RenamePattern &pattern);
    void updatePreview();
    void fillPreview(const QList<RenameStep> &steps);
    void startRun(const QList<RenameStep> &steps);
    void showProgress(RenamePhase phase, int index, int count);
    void runFinished();
    QList<QByteArray> itemPaths() const;

    SelectionList m_items;
    QString m_currentFolder;
    std::atomic<bool> m_stop{false};
    QFutureWatcher<RenameReport> m_watcher;
    QTimer *m_previewTimer = nullptr;

    QLabel *LabelStartName = nullptr;
    QLineEdit *EdtDestination = nullptr;
    QLabel *LabelStartNumber = nullptr;
    QLineEdit *EdtCompteur = nullptr;
    QPushButton *ButtonDoRename = nullptr;
    QCheckBox *CheckBoxZIP = nullptr;
    QTableWidget *TableApercu = nullptr;
    QStatusBar *StatusBar1 = nullptr;
};
