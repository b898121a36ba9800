#pragma once
// The main window: its lifecycle from creation to destruction, in the order every other part
// of the program hooks into, its containers, its actions, menus and toolbar, and the status
// panes under the file list.
//
// The source is split by concern: Mainform.cpp (lifecycle, settings, texts), MainformLayout.cpp
// (containers), MainformActions.cpp (the action list, enable rules and the small launchers),
// MainformMenus.cpp (main menu, toolbar, view toggles, splitter zoom, path button),
// MainformStatus.cpp (status panes, selection task, selection commands) and MainformViews.cpp,
// the only file that talks to the shell views.
#include "MachineInfo.h"
#include "Selection.h"

#include <QFutureWatcher>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>

#include <atomic>
#include <memory>
#include <optional>

class LanguageFile;
namespace rv::platform { class MountTableWatcher; }
class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class FavouritesMenu;
class FolderSizeJob;
class SizeChartPage;
class RVShellLink;
class RVShellNotifier;
class ShellCombo;
class ShellList;
class ShellTree;
class ThumbnailView;
class QStackedWidget;
class QTimer;
class QToolBar;
class TImageForm;
class TLedIndicator;
class TreeExpander;
class SnapshotRestore;
class TrashList;
class TTransferCommands;
struct MainformSettings;
struct ShredCommandHost;
struct WindowPlace;

class TMainform : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainform(QWidget *parent = nullptr);
    ~TMainform() override;

    const LanguageFile *languageFile() const { return m_languageFile.get(); }
    int languageNumber() const { return m_languageNumber; }

    // Set while a long operation rebuilds the file list: no selection task starts and a close
    // stores nothing. Main thread only.
    static bool ListBusy;

    // The state flags of the lifecycle.
    bool startupDone() const { return FStartupDone; }
    bool snapshotRestored() const { return FSnapshotRestored; }
    bool closing() const { return FClosing; }

    // The trimmed full path of the folder shown in the tree; empty before start-up ends.
    QString currentFolder() const { return CurrentFolder; }

    // The action of that objectName ("ActionCouper"), or null.
    QAction *action(const QString &name) const;

    // The notice in the menu bar; an empty text hides it.
    void setMenuStatusText(const QString &text);
    QString menuStatusText() const;

    // The enable rules, after every change of folder, list content or selection.
    void UpdateActionStates(bool withFolderSizePrompt);
    // The object-count pane, then the selection task.
    void UpdateObjectCount();
    // Starts the selection-size task unless one runs or the list is busy.
    void CalculSelection();
    // Refreshes the tree, then the list unless a name is being edited in it.
    void ActionActualiserExecute();
    // Shows or hides the title bar; the close button of the path bar shows when it is hidden.
    void SetTitleBar(bool visible);
    // Sets the window's texts from 'section' of 'file' (nothing when 'file' is null): every
    // caption and hint whose key is present and not empty replaces the design text.
    void ApplyLanguageTexts(const LanguageFile *file, const QString &section);

    void setVisible(bool visible) override;

signals:
    // The selection task has put its text in the selection pane (or ended without one).
    void selectionTaskFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lifecycle (Mainform.cpp).
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    // Stops a running transfer or shred for a close: true when the close must wait (the window
    // is then disabled and closes by itself once the work has ended).
    bool stopRunningWork();
    void FormDestroy();
    void firstDeferredStep();
    void secondDeferredStep();
    void OpenLanguageFile();
    void ApplyLanguageTexts(const QString &section);
    void applyStartPreferences();
    void applyProcessPriority(int index);
    void placeWindow(const WindowPlace &stored);
    void loadLeftPanelWidth(std::optional<int> stored);
    void loadViewPreferences(const MainformSettings &stored);
    void Psitionnerlafentre001Click();

    // Containers (MainformLayout.cpp).
    void createContainers();
    QWidget *createLeftPanel(QWidget *parent);
    QWidget *createRightPanel(QWidget *parent);
    QWidget *createPathBar(QWidget *parent);
    QWidget *createStatusPanel(QWidget *parent);
    void createTreePopupMenu();

    // Actions (MainformActions.cpp).
    void createActions();
    void setActionEnabled(const QString &name, bool enabled);
    void ActionDOSExecute();
    void ActionNotepadExecute();
    void ActionNouvelleFenExecute();
    void ActionConnectNetDriveExecute();
    void ActionDeConnectNetDriveExecute();
    void ActionDeplacePrecedentExecute();
    void ActionDeplaceSuivantExecute();
    void ActionQuitterExecute();
    void ActionErLogFileExecute();
    void ButtonEcransVeilleClick();
    void AideClick();
    void Rechercherdesmisesjour2Click();
    void VoirlHistorique2Click();
    void runNetworkDriveDialog(bool connect);

    // Commands of the other subsystems (MainformCommands.cpp).
    void createCommands();
    void editNewItem(const QString &path, bool inTree);
    bool cancelClipboard();
    ShredCommandHost shredHost();
    void showSearchResult(const QString &folder, const QString &item);
    void ActionCouperExecute();
    void ActionCollerExecute();
    void ActionCopierExecute();
    void ActionSupprimerExecute();
    void ActionNouveauDossierExecute();
    void ActionNouveauFichierExecute();
    void ActionShredderExecute();
    void ActionDiskPurgeExecute();
    void ActionChercheExecute();
    void ActionExportExecute();
    // The editing tools (MainformTools.cpp).
    void ActionRenommerExecute();
    void ActionDateHeureExecute();

    // Commands without a window of their own in this program: present in the menus, disabled,
    // connected here so that their place and shortcuts are fixed.
    void ActionPurgeExecute();
    void ActionShutdownExecute();
    void ActionAddFolderFavoriExecute();
    void ActionAddFileFavoriExecute();
    void ActionDateExecute();
    void ActionAProposExecute();
    void ActionEmpreinteFichierExecute();
    void ActionMotDePasseExecute();
    void ActionCalculsTemporelsExecute();
    void ActionCalculatriceExecute();
    void GererFavorisClick();
    void mnuReplierArborescenceClick();

    // Preferences window (MainformPreferences.cpp): what it changes on this window at once.
    void ActionPreferencesExecute();
    void applyToolbarText(bool withText);

    // Menus, toolbar, toggles (MainformMenus.cpp).
    void createMainMenu();
    QMenu *addTopMenu(const char *name, const QString &caption);
    QAction *addMenuItem(QMenu *menu, const char *name, const char *actionName, const QString &ownCaption = {});
    QAction *addCheckItem(QMenu *menu, const char *name, const QString &caption);
    void createFilesToolbar();
    void applyToolbarLook();
    void MenuItemGaugeMemoireClick();
    void MenuItemObjetsToolbarClick();
    void MenuItemGraphiquesToolbarClick();
    void MenuBarre2TitreClick();
    void rvSplitterDblClick(int y);
    void BoutonCheminClick();

    // Status panes and selection commands (MainformStatus.cpp).
    void ShellListClick();
    void ShellListMouseDown();
    void ActionListeSelectionExecute();
    void ActionInversSelectExecute();
    void ThreadedTimerInverseSelectTimer();
    void StatusTailleDossierClick();
    void selectionTaskEnded();
    void showFolderSizePrompt(qint64 itemCount);
    bool readSelectInversePreference();

    // Update check and live indicators (MainformIndicators.cpp).
    void CheckMAJ();
    void CheckMAJEnded();
    void createIndicators();
    void applyGaugeLook();
    void CpuMonitorSample();
    void showMemoryLoad();
    // Called with each new CurrentFolder: remembers its volume, summarises a drive root.
    void indicatorsFolderChanged(const QString &folder);
    void ShowPartInfo(const QString &root);
    void ShowPartInfoEnded();
    void RVDeviceMonitorDeviceDisconect();

    // The shell views (MainformViews.cpp): everything that reads or drives them.
    void createViews();
    void applyViewPreferences();
    qint64 itemCount() const;
    qint64 selectedCount() const;
    SelectionList selectionList() const;
    QList<bool> itemSelectedFlags() const;
    QList<bool> itemFolderFlags() const;
    void setItemSelectedFlags(const QList<bool> &selected);
    void selectAllItems(bool select);
    QString treeSelectedFolder() const;
    QString comboPath() const;
    QString firstSelectedFile() const;
    bool listHasFocus() const;
    bool listIsEditing() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void refreshViews();
    void followMouse(QObject *view);
    void RVShellLinkChange(const QString &folder);
    void RVShellNotifierChange(int kind, const QString &path1, const QString &path2);
    void watchDriveRoots();
    void showStartFolder();
    void watchShownFolder(const QString &folder);
    void ShellListSelectionChanged();
    void folderSizeMeasured(const QString &path, qint64 bytes);
    void refreshListAfterChange();
    void ShellListPopulated();
    // The chart page (MainformViews.cpp): what it charts, and a double-click on a bar.
    void connectChartPage();
    void ChartOpenFolder(const QByteArray &nativePath);
    QMetaObject::Connection m_chartOpenFailure;   // the watch for the last bar opened
    static quint64 itemSize(const SelectionItem &item, const std::atomic<bool> &cancel);

    // Favourites (MainformFavourites.cpp): the entries of the menu "Favoris", rebuilt from the
    // store after every change, and the one-time import of the old favourites at show.
    void rebuildFavouritesMenu();
    void importOldFavourites();
    FavouritesMenu *m_favouritesMenu = nullptr;
    // Everyday keys, context menus and notices (MainformKeys.cpp, MainformContextMenus.cpp,
    // MainformNotices.cpp).
    void createHabits();
    void connectNotices();
    void createParentButton();
    void createHiddenItemsAction();
    // The keys of the list and the tree: true when 'key' was used.
    bool viewKeyPress(QObject *view, const QKeyEvent *key);
    void goToParentFolder();
    void focusPathBox();
    void ActionElementsCachesExecute();
    // Copy or Cut of the tree's folder rather than of the list's selection.
    void recordTreeFolder(bool cut);
    // Paste into 'folder' rather than into the shown folder.
    void pasteInto(const QString &folder);
    void ShellListContextMenu(const QPoint &at);
    void addItemEntries(QMenu *menu, int row);
    void addAreaEntries(QMenu *menu);
    void typedPathRefused(const QString &typed, int error);
    void selectListedItem(const QByteArray &name);
    void treeFolderRenamed(const QByteArray &newPath);
    void tellProgramMissing(bool terminal);
    // The free area of the screen holding 'point' (the primary screen's when none does).
    QRect availableAreaAt(const QPoint &point) const;
    // Moves the window (and cuts its size) so that its whole frame is on that screen; before
    // the first show the frame is estimated.
    void keepFrameOnScreen();
    QLabel *LabelCheminRefuse = nullptr;
    QString m_pasteTarget;                          // a paste into a folder of the list runs
    std::optional<SelectionList> m_selectionOverride;   // Copy or Cut of the tree's folder

    // The actions by name, and the entries whose captions the language file may replace.
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_menuItems;         // menu entries that mirror an action
    QList<QAction *> m_treeMenuItems;     // the tree's shortcut menu

    std::unique_ptr<LanguageFile> m_languageFile;
    int m_languageNumber = 0;

    // State of the lifecycle.
    bool FClosing = false;
    bool FFirstPaint = false;
    bool FPrepared = false;
    bool FStartupDone = false;
    bool FSnapshotRestored = false;
    bool FBarreDeTitre = true;
    bool m_quitPending = false;   // a close waits for running work to stop
    quint8 FSelectionTasks = 0;
    QString CurrentFolder;
    bool m_shown = false;
    int m_leftWidth = 0;   // the left panel's width before a splitter zoom

    // Containers.
    QWidget *PanelMain = nullptr;
    QWidget *PanelGauche = nullptr;
    QWidget *PanelBars = nullptr;
    QProgressBar *CPUGauge = nullptr;
    QProgressBar *RAMBar = nullptr;
    QSplitter *rvSplitter = nullptr;
    QWidget *PanelDroite = nullptr;
    QWidget *PanelPath = nullptr;
    QPushButton *BoutonChemin = nullptr;
    QWidget *PanelNotifier = nullptr;
    QAbstractButton *ButtonEcransVeille = nullptr;
    QAbstractButton *ButtonClose = nullptr;
    TLedIndicator *LEDNotifier = nullptr;
    QTabWidget *RVPageControl = nullptr;
    QWidget *TabSheetObjets = nullptr;
    SizeChartPage *TabSheetGraf = nullptr;
    QToolBar *ToolbarFichier = nullptr;
    QWidget *PanelStatusInfos = nullptr;
    QLabel *StatusNombreObjets = nullptr;
    QLabel *StatusSelection = nullptr;
    QPushButton *StatusTailleDossier = nullptr;
    QAction *menuItemSeparateur1 = nullptr;
    QAction *menuItemStatut = nullptr;
    QAction *MenuItemGaugeMemoire1 = nullptr;
    QAction *MenuFichiersToolbar = nullptr;
    QAction *MenuGraphiquesToolbar = nullptr;
    QAction *MenuBarre2Titre = nullptr;
    QMenu *ShellTreePopupMenu = nullptr;
    QTimer *ThreadedTimerInverseSelect = nullptr;

    // Indicators: the processor sampler, the last sample, the mount-table watch and the
    // volume of the shown folder ("" before the first folder).
    QTimer *CpuMonitor = nullptr;
    rv::platform::CpuTimes m_cpuLast;
    rv::platform::MountTableWatcher *RVDeviceMonitor = nullptr;
    QString m_shownVolume;

    // The shell views; the members carry the components' names, hence the "::" on the types.
    ::ShellTree *ShellTree = nullptr;
    ::ShellList *ShellList = nullptr;
    ::ShellCombo *ShellCombo = nullptr;
    RVShellLink *m_shellLink = nullptr;
    ::RVShellNotifier *RVShellNotifier = nullptr;
    FolderSizeJob *m_folderSizeJob = nullptr;
    QString m_shownWatched;              // the shown folder, watched while it is shown
    bool m_selectionTaskAgain = false;   // the selection changed while the task ran
    bool m_listRefreshQueued = false;    // a list refresh after notified changes is on its way
    QTimer *m_selectionSettle = nullptr;

    // The trash's place in the tree, shown in the file list's stead (MainformTrash.cpp).
    QWidget *createTrashList(QWidget *parent);
    void showTrashPlace(bool shown);
    // Back from the trash to the folder shown before it, selected in the tree.
    void leaveTrashPlace();
    ::TrashList *ListeCorbeille = nullptr;
    bool m_trashShown = false;

    QPointer<TImageForm> m_imageForm;
    TTransferCommands *m_transfer = nullptr;

    // The selection task: its watcher, and the flag that ends its walk when the window goes.
    QFutureWatcher<std::optional<QString>> m_selectionWatcher;
    QFutureWatcher<void> m_updateWatcher;
    QFutureWatcher<QString> m_partitionWatcher;
    std::shared_ptr<std::atomic<bool>> m_cancelTasks = std::make_shared<std::atomic<bool>>(false);

    // Snapshot, column widths and tree commands (MainformSnapshot.cpp, MainformColumns.cpp,
    // MainformTreeCommands.cpp).
    void checkSnapshotStartMode();
    void RestoreSnapshot();
    void snapshotRestoreEnded();
    void SaveSnapshot();
    void watchColumnWidths();
    void LoadColumnWidths();
    void ApplyColumnWidths();
    void columnWidthsEvent(QObject *watched, QEvent *event);   // mouse into or out of the list
    void ShellListMouseEnter();
    void ShellListMouseLeave();
    void createTreeCommands();
    bool isShownTreeFolder(const QModelIndex &index) const;
    void redrawShownFolder();
    void ExpandKidsClick();
    void ExpandFromHereClick();
    void CollapseFromHereClick();
    bool m_startsOnSystemRoot = false;          // the start mode chose the system root
    SnapshotRestore *m_snapshotRestore = nullptr;   // the replay on its way, if any
    std::array<quint16, 4> m_columnWidths{};    // the remembered column widths
    TreeExpander *m_treeExpander = nullptr;
    // Thumbnail view
public:
    // Reads the thumbnail edge ("TrackBarVgnTaille.Position", when stored) and whether folders
    // are left out of the thumbnails again, and applies them; a thumbnail view on screen
    // changes at once.
    void applyThumbnailPreferences();
    // Whether the list shows thumbnails (the toggle button is down).
    bool thumbnailsShown() const;
private:
    QWidget *createListStack(QWidget *parent);
    void ActionBoutonVignettesExecute();
    void loadThumbnailSize();
    void reselectByCaption(const QStringList &captions);
    QStackedWidget *m_listStack = nullptr;
    ::ThumbnailView *ShellThumbnails = nullptr;
    QStringList m_thumbnailNames;   // captions selected before a switch, while it runs
};
