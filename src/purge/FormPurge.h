#pragma once
// The purge window: the folders to empty in two groups of check-marked entries (the built-in
// ones, found once on the first opening, and the user's), the trash entry among the built-in
// ones, the object list of the last run and its result lines.
//
// Every check change is stored at once under the entry's own key ("Fldrs2purge" or
// "UserFldrs2purge"), so the next opening shows the marks as they were left. Each change runs a
// preview; the button runs the purge. Runs go to a worker thread: the window shows the
// hourglass and keeps the controls that could start or change a run disabled until it ends,
// while the object list fills folder by folder. GUI thread only.
#include "PurgeRun.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>

class QAction;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QThread;
class QToolButton;
class PurgeLineModel;

// Where the window looks for what it offers. The defaults are the real ones; tests give folders
// of their own sandbox, so that no test ever lists or empties a folder of the machine.
struct PurgeSources
{
    std::function<QStringList()> candidates;          // built-in candidates, in order
    std::function<QList<QByteArray>()> trashFolders;  // the trashes the trash entry stands for
    std::function<QString(QWidget *parent, const QString &title)> chooseFolder; // "" when cancelled

    static PurgeSources system();
};

class TFormPurge : public QDialog
{
    Q_OBJECT
public:
    // 'mainWindow' centres the window; 'afterPurge' (may be empty) is called on the GUI thread
    // after each purge run, so the main window can refresh its views.
    explicit TFormPurge(QWidget *mainWindow, PurgeSources sources = PurgeSources::system(),
                        std::function<void()> afterPurge = {});
    ~TFormPurge() override;

    // The two result lines of a run: the first (empty for a preview) and the second. A purge that
    // met no file leaves the first line as it was ('previousFirst').
    static QPair<QString, QString> resultLines(const PurgeTotals &totals, PurgeMode mode,
                                               const QString &previousFirst = {});

    // Runs the checked entries in 'mode' on the worker thread; a request made during a run is
    // kept and run when it ends (the last request wins).
    void RunPurge(PurgeMode mode);
    bool isRunning() const { return m_thread != nullptr; }
    const PurgeTotals &lastTotals() const { return m_totals; }
    PurgeLineModel *objectList() const { return m_lines; }
    // The checked entries, in list order, as the run takes them.
    QList<PurgeEntry> checkedEntries() const;

signals:
    // A run ended and its result lines are shown.
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing ends here: a running run is stopped, the place is written.
    void done(int result) override;

private:
    void buildLayout();
    void buildMenu();
    void applyTexts();

    void FormCreate();
    void FormShow();
    void FormClose();
    void CheckListASupprimerChange(QListWidgetItem *item);
    void PopupMenu1Popup();
    void Toutselectionner1Click();
    void SelectionnerAucun1Click();
    void AjouterDossierClick();
    void SupprimerDossierClick();
    void BoutonPurgerClick();

    void restorePlace();
    void findBuiltInEntries();
    void readBuiltInEntries();
    void readUserEntries(bool userKeyExists);
    void addHeading(const QString &text);
    QListWidgetItem *addEntry(const QString &text, const QString &valueName, int group, bool checked,
                              bool enabled = true);
    void setAllChecked(bool checked);
    void storeCheck(const QListWidgetItem *item);
    void startRun(PurgeMode mode);
    void addLines(const QList<PurgeLine> &batch);
    void endRun(const PurgeTotals &totals, PurgeMode mode);
    void setRunning(bool running);
    void stopRun();

    PurgeSources m_sources;
    std::function<void()> m_afterPurge;
    QPointer<QWidget> m_mainWindow;

    QStringList m_builtInTexts;   // built-in entry texts, in list order
    QStringList m_userTexts;      // user entry texts
    int m_builtInGroup = -1;      // row of each group's heading in the check list, -1 while missing
    int m_userGroup = -1;
    bool m_filling = false;       // the list is being built: check changes are not changes of the user
    bool m_shown = false;

    PurgeTotals m_totals;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    bool m_hasPending = false;
    PurgeMode m_pending = PurgeMode::Preview;

    QLabel *LabelTitre = nullptr;
    QLabel *LabelSousTitre = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetDossiers = nullptr;
    QListWidget *CheckListASupprimer = nullptr;
    QWidget *TabSheetListe = nullptr;
    QListView *ListeObjets = nullptr;
    PurgeLineModel *m_lines = nullptr;
    QLabel *LabelResultat1 = nullptr;
    QLabel *LabelResultat2 = nullptr;
    QToolButton *BoutonPurger = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Toutselectionner1 = nullptr;
    QAction *SelectionnerAucun1 = nullptr;
    QAction *N1 = nullptr;
    QAction *AjouterDossier = nullptr;
    QAction *SupprimerDossier = nullptr;
};
