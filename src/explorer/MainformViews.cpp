// Everything the main window asks of the shell views (folder tree, file list, path combo, the
// link that keeps them on one folder and the change notifier) goes through the small methods
// of this file, so that the views can change without the rest of the window noticing.
#include "DirReader.h"
#include "ExplorerPreferences.h"
#include "FolderSize.h"
#include "FolderSizeJob.h"
#include "Formatting.h"
#include "ImageForm.h"
#include "LedIndicator.h"
#include "Mainform.h"
#include "RVShellLink.h"
#include "RVShellNotifier.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "SizeChartPage.h"
#include "TrashList.h"
#include "UserDirs.h"
#include "Volumes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("FenetrePrincipale");

// Keys and mouse moves of the views reach the window through this filter.
class ViewEvents : public QObject
{
public:
    using Handler = std::function<bool(QObject *, QEvent *)>;
    ViewEvents(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_handler(watched, event); }

private:
    Handler m_handler;
};

// The folder holding 'path' ("/a/b" → "/a", "/a" → "/").
QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

void TMainform::createViews()
{
    ShellTree = new ::ShellTree(this);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setMouseTracking(true);

    ShellList = new ::ShellList(this);
    ShellList->setObjectName(QStringLiteral("ShellList"));
    ShellList->setMouseTracking(true);
    ShellList->setFrameShape(QFrame::NoFrame);

    ShellCombo = new ::ShellCombo(this);
    ShellCombo->setObjectName(QStringLiteral("ShellCombo"));

    m_shellLink = new RVShellLink(this);
    m_shellLink->setObjectName(QStringLiteral("RVShellLink"));
    m_shellLink->setTree(ShellTree);
    m_shellLink->setList(ShellList);
    m_shellLink->setCombo(ShellCombo);

    RVShellNotifier = new ::RVShellNotifier(this);
    RVShellNotifier->setObjectName(QStringLiteral("RVShellNotifier"));

    m_folderSizeJob = new FolderSizeJob(this);
    m_selectionSettle = new QTimer(this);
    m_selectionSettle->setSingleShot(true);
    m_selectionSettle->setInterval(150);

    connect(m_shellLink, &RVShellLink::folderChanged, this, &TMainform::RVShellLinkChange);
    connect(m_shellLink, &RVShellLink::historyChanged, this, [this] { UpdateActionStates(false); });
    connect(RVShellNotifier, &::RVShellNotifier::change, this,
            [this](::RVShellNotifier::Kind kind, const QString &p1, const QString &p2) { RVShellNotifierChange(kind, p1, p2); });
    connect(ShellTree, &::ShellTree::folderExpanded, RVShellNotifier, &::RVShellNotifier::watchFolder);
    connect(ShellTree, &::ShellTree::folderCollapsed, this, [this](const QString &path) {
        if (path != m_shownWatched)
            RVShellNotifier->unwatchFolder(path);
    });
    connect(ShellTree, &QAbstractItemView::doubleClicked, this, [this] {
        if (FStartupDone && !FClosing)
            ShellTree->editSelected();   // ShellTreeDblClick: the folder's name opens for editing
    });
    connect(ShellList, &QAbstractItemView::clicked, this, &TMainform::ShellListClick);
    connect(ShellList, &::ShellList::populated, this, &TMainform::ShellListPopulated);
    connect(ShellList, &::ShellList::selectionChanged, this, [this] { m_selectionSettle->start(); });
    connect(m_selectionSettle, &QTimer::timeout, this, &TMainform::ShellListSelectionChanged);
    connect(&m_selectionWatcher, &QFutureWatcherBase::finished, this, &TMainform::selectionTaskEnded);
    connect(m_folderSizeJob, &FolderSizeJob::finished, this, &TMainform::folderSizeMeasured);

    auto *events = new ViewEvents([this](QObject *watched, QEvent *event) {
        if (event->type() == QEvent::MouseMove && FStartupDone && !FClosing) {
            followMouse(watched);
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress && watched == ShellList->viewport()) {
            // After the view has handled the press, so that the selection is the new one.
            QMetaObject::invokeMethod(this, &TMainform::ShellListMouseDown, Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool selectAll = key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier;
        if (watched == ShellTree)
            return selectAll;   // Ctrl+A selects nothing in the tree
        if (ShellList->isEditing())
            return false;
        if (selectAll) {
            selectAllItems(true);
            CalculSelection();
            UpdateActionStates(false);
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_imageForm && !m_imageForm->isVisible()) {
            const QString file = firstSelectedFile();
            if (!file.isEmpty())
                m_imageForm->showPicture(file, frameGeometry());
            return true;
        }
        return false;
    }, this);
    ShellList->installEventFilter(events);
    ShellList->viewport()->installEventFilter(events);
    ShellTree->installEventFilter(events);
    ShellTree->viewport()->installEventFilter(events);
}

void TMainform::applyViewPreferences()
{
    const ExplorerPreferences::View stored = ExplorerPreferences::loadView();
    if (stored.rowSelect)
        ShellList->setSelectionBehavior(*stored.rowSelect ? QAbstractItemView::SelectRows
                                                          : QAbstractItemView::SelectItems);
    if (stored.grid)
        ShellList->setShowGrid(*stored.grid);
    const auto applyFont = [](QAbstractItemView *view, const ExplorerPreferences::ViewFont &stored) {
        QFont font = view->font();
        if (stored.family)
            font.setFamily(*stored.family);
        if (stored.points && *stored.points > 0)
            font.setPointSize(*stored.points);
        view->setFont(font);
    };
    applyFont(ShellList, stored.list);
    applyFont(ShellTree, stored.tree);
}

qint64 TMainform::itemCount() const
{
    // The trash in view: the hidden list's folder is not what the commands may act on.
    return m_trashShown ? 0 : ShellList->itemCount();
}

qint64 TMainform::selectedCount() const
{
    return m_trashShown ? 0 : ShellList->selectedCount();
}

SelectionList TMainform::selectionList() const
{
    return ShellList->selectionList();
}

QList<bool> TMainform::itemSelectedFlags() const
{
    QList<bool> flags(itemCount(), false);
    for (const QModelIndex &row : ShellList->selectionModel()->selectedRows())
        flags[row.row()] = true;
    return flags;
}

QList<bool> TMainform::itemFolderFlags() const
{
    QList<bool> flags;
    const ShellListModel *model = ShellList->listModel();
    for (int row = 0; row < itemCount(); ++row)
        flags.append(model->isFolder(row));
    return flags;
}

void TMainform::setItemSelectedFlags(const QList<bool> &selected)
{
    QItemSelection selection;
    const QAbstractItemModel *model = ShellList->model();
    const int lastColumn = model->columnCount() - 1;
    for (int row = 0; row < selected.size(); ++row) {
        if (selected[row])
            selection.select(model->index(row, 0), model->index(row, lastColumn));
    }
    // One selection change for the whole list, not one per item.
    ShellList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TMainform::selectAllItems(bool select)
{
    if (select)
        ShellList->selectAll();
    else
        ShellList->clearSelection();
}

QString TMainform::treeSelectedFolder() const
{
    return m_shellLink->currentFolder().trimmed();
}

QString TMainform::comboPath() const
{
    return ShellCombo->currentText().trimmed();
}

QString TMainform::firstSelectedFile() const
{
    for (const SelectionItem &item : selectionList()) {
        if (!item.isFolder)
            return item.path;
    }
    return {};
}

bool TMainform::listHasFocus() const
{
    return ShellList->hasFocus();
}

bool TMainform::listIsEditing() const
{
    return ShellList->isEditing();
}

bool TMainform::canGoBack() const
{
    return m_trashShown || m_shellLink->canGoBack();
}

bool TMainform::canGoForward() const
{
    return m_shellLink->canGoForward();
}

void TMainform::goBack()
{
    // The trash is no place of the history: back from it is the folder shown before it.
    if (m_trashShown)
        leaveTrashPlace();
    else
        m_shellLink->back();
}

void TMainform::goForward()
{
    m_shellLink->forward();
}

void TMainform::refreshViews()
{
    ShellTree->refresh();
    if (m_trashShown)
        ListeCorbeille->reload();
    if (!listIsEditing())
        ShellList->refresh();
}

void TMainform::ActionActualiserExecute()
{
    refreshViews();
}

void TMainform::followMouse(QObject *view)
{
    // Focus follows the mouse, but never steals it from a name being edited or from the path
    // being typed, and only while the window is in front.
    if (!isActiveWindow() || listIsEditing() || ShellTree->isEditing() || ShellCombo->hasFocus())
        return;
    const bool overList = view == ShellList || view == ShellList->viewport();
    if (overList && ShellList->hasFocus())
        return;
    QWidget *target = overList ? static_cast<QWidget *>(ShellList) : static_cast<QWidget *>(ShellTree);
    if (!target->hasFocus())
        target->setFocus(Qt::MouseFocusReason);
}

void TMainform::RVShellLinkChange(const QString &folder)
{
    StatusSelection->clear();
    m_folderSizeJob->cancel();
    TabSheetGraf->cancelMeasure();   // its bars would belong to the folder left behind
    StatusTailleDossier->setText(QString());
    watchShownFolder(folder);
    if (FSnapshotRestored && FStartupDone && !FClosing) {
        // The link shows only what its background check found to be a folder: no second look
        // at the disk from this thread.
        const QString trimmed = folder.trimmed();
        if (!trimmed.isEmpty()) {
            CurrentFolder = trimmed;
            setMenuStatusText(QString());
            indicatorsFolderChanged(CurrentFolder);
        }
        UpdateActionStates(true);
    }
    QApplication::restoreOverrideCursor();
}

void TMainform::watchShownFolder(const QString &folder)
{
    // The shown folder is watched while it is shown; an expanded tree folder or a drive root
    // stays watched for the tree's sake.
    if (!m_shownWatched.isEmpty() && m_shownWatched != folder) {
        bool keep = false;
        for (const rv::platform::Volume &v : rv::platform::driveVolumes())
            keep = keep || v.mountPoint == m_shownWatched;
        if (!keep)
            RVShellNotifier->unwatchFolder(m_shownWatched);
    }
    m_shownWatched = folder;
    if (!folder.isEmpty())
        RVShellNotifier->watchFolder(folder);
}

void TMainform::showStartFolder()
{
    m_shellLink->navigateFirstOf({rv::platform::nativePath(rv::platform::homeFolder()), QByteArrayLiteral("/")});
    m_shellLink->clearHistory();
}

void TMainform::watchDriveRoots()
{
    for (const rv::platform::Volume &v : rv::platform::driveVolumes())
        RVShellNotifier->watchFolder(v.mountPoint);
}

void TMainform::RVShellNotifierChange(int kind, const QString &path1, const QString &)
{
    using Kind = ::RVShellNotifier::Kind;
    const QString path = path1.trimmed();
    if (FClosing || path.isEmpty())
        return;
    if (kind == Kind::DriveAdded || kind == Kind::DriveRemoved) {
        // The notifier drops a root it cannot read, off the window's thread.
        if (kind == Kind::DriveAdded && !RVShellNotifier->isWatched(path))
            RVShellNotifier->watchFolder(path);
        if (kind == Kind::DriveRemoved && RVShellNotifier->isWatched(path))
            RVShellNotifier->unwatchFolder(path);
        // The tree lists the volumes: a stick plugged in shows at once.
        ShellTree->refresh();
        ShellCombo->refreshVolumes();
        return;
    }
    if (kind >= Kind::FolderCreated && kind <= Kind::FolderUpdated) {
        LEDNotifier->setOn(true);
        ShellTree->setUpdatesEnabled(false);
        ShellTree->refresh();
        ShellTree->setUpdatesEnabled(true);
        LEDNotifier->setOn(false);
    }
    const bool listEvent = kind == Kind::FileCreated || kind == Kind::FileDeleted || kind == Kind::FileRenamed
                           || kind == Kind::FolderCreated || kind == Kind::FolderUpdated;
    if (listEvent && parentFolder(path) == treeSelectedFolder() && !listIsEditing())
        refreshListAfterChange();
}

void TMainform::refreshListAfterChange()
{
    // Several changes in a burst (a copy of many files) make one refresh, not one each.
    static constexpr int kSettleMs = 100;
    if (m_listRefreshQueued)
        return;
    m_listRefreshQueued = true;
    LEDNotifier->setOn(true);
    QTimer::singleShot(kSettleMs, this, [this] {
        m_listRefreshQueued = false;
        if (!FClosing && !listIsEditing()) {
            ShellList->refresh();
            UpdateActionStates(false);
        }
        LEDNotifier->setOn(false);
    });
}

void TMainform::ShellListPopulated()
{
    if (!FStartupDone || !FSnapshotRestored || FClosing || m_trashShown)
        return;
    // The chart page measures the folder itself when it is the page shown.
    if (RVPageControl->currentWidget() == TabSheetGraf) {
        TabSheetGraf->Fill();
        return;
    }
    if (thumbnailsShown())
        return;
    UpdateObjectCount();
    UpdateActionStates(true);
    ApplyColumnWidths();
}

void TMainform::ShellListSelectionChanged()
{
    // Keyboard selections (Shift+arrows, Space) weigh the selection too, once they settle.
    if (!FStartupDone || FClosing)
        return;
    CalculSelection();
    UpdateActionStates(false);
}

quint64 TMainform::itemSize(const SelectionItem &item, const std::atomic<bool> &cancel)
{
    if (!item.isFolder) {
        const qint64 size = FileSizeOf(QFile::decodeName(item.native()));
        return size > 0 ? quint64(size) : 0;
    }
    return quint64(FolderSizeNative(item.native(), true, cancel).bytes);
}

void TMainform::StatusTailleDossierClick()
{
    const QString prompt = appText(kSection, QStringLiteral("StrStatusTailleDossier"));
    if (!folderSizePaneShouldMeasure(StatusTailleDossier->text(), prompt))
        return;
    const QString folder = treeSelectedFolder();
    if (folder.isEmpty())
        return;
    setMenuStatusText(appText(kSection, QStringLiteral("StrCalculFolderSize")));
    StatusTailleDossier->setText(QString());
    // Measured on a worker: a large tree must not freeze the window.
    m_folderSizeJob->start(folder);
}

void TMainform::folderSizeMeasured(const QString &path, qint64 bytes)
{
    setMenuStatusText(QString());
    if (path != treeSelectedFolder())
        return;
    StatusTailleDossier->setText(folderSizePaneText(bytes, appText(kSection, QStringLiteral("StrTailleDossier"))));
}

void TMainform::connectChartPage()
{
    TabSheetGraf->setSource([this] {
        SizeChartPage::Source source;
        source.folder = treeSelectedFolder();
        const ShellListModel *model = ShellList->listModel();
        source.items.reserve(model->rowCount());
        for (int row = 0; row < model->rowCount(); ++row)
            source.items.append({model->item(row).display, model->nativeFilePath(row), model->isFolder(row)});
        return source;
    });
    connect(TabSheetGraf, &SizeChartPage::statusText, this, &TMainform::setMenuStatusText);
    connect(TabSheetGraf, &SizeChartPage::openFolderRequested, this, &TMainform::ChartOpenFolder);
    connect(RVPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && FStartupDone && !FClosing)
            TabSheetGraf->showPage();
        else
            TabSheetGraf->cancelMeasure();
    });
}

void TMainform::ChartOpenFolder(const QByteArray &nativePath)
{
    // Opening the folder in the tree makes it the shown folder; the list then fills again
    // and, this page being shown, the chart with it. Whether the bar's folder can still be
    // opened is known only when the link's check comes back: a failure of this very place
    // tells the user; the watch ends with it or with the next bar opened.
    disconnect(m_chartOpenFailure);
    const QString wanted = rv::platform::displayName(nativePath);
    m_chartOpenFailure = connect(m_shellLink, &RVShellLink::navigationFailed, this, [this, wanted](const QString &path) {
        if (path != wanted)
            return;
        disconnect(m_chartOpenFailure);
        QMessageBox::information(this, windowTitle(),
                                 appText(kSection, QStringLiteral("StrGrafDblClick1")) + QStringLiteral("\r\n")
                                     + appText(kSection, QStringLiteral("StrGrafDblClick2")));
    });
    m_shellLink->navigateNative(nativePath);
}
