// Everything the main window asks of the shell views (folder tree, file list, path combo, and
// the link that keeps them on one folder) goes through the small methods of this file, so that
// the views can change without the rest of the window noticing.
//
// The views here are plain Qt views: the list's model gives each row's full path under
// Qt::UserRole and its folder flag under Qt::UserRole + 1 in column 0.
#include "ImageForm.h"
#include "Mainform.h"
#include "SettingsKey.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <sys/stat.h>

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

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

// A name is being edited in a view when the focus is in an editor inside it.
bool isEditing(const QAbstractItemView *view)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != view && view->isAncestorOf(focus);
}

// The size of one entry as lstat gives it: a link counts for itself, never for its target.
quint64 entrySize(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 0 : quint64(st.st_size);
}
} // namespace

void TMainform::createViews()
{
    ShellTree = new QTreeView(this);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setHeaderHidden(true);
    ShellTree->setMouseTracking(true);

    ShellList = new QTableView(this);
    ShellList->setObjectName(QStringLiteral("ShellList"));
    auto *model = new QStandardItemModel(0, 4, ShellList);
    model->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Taille"), QStringLiteral("Type"),
                                      QStringLiteral("Modifié le")});
    ShellList->setModel(model);
    ShellList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellList->setShowGrid(false);
    ShellList->verticalHeader()->hide();
    ShellList->horizontalHeader()->setStretchLastSection(true);
    ShellList->setSortingEnabled(true);
    ShellList->setFrameShape(QFrame::NoFrame);
    ShellList->setMouseTracking(true);

    ShellCombo = new QComboBox(this);
    ShellCombo->setObjectName(QStringLiteral("ShellCombo"));
    ShellCombo->setEditable(true);
    ShellCombo->setInsertPolicy(QComboBox::NoInsert);

    connect(ShellList, &QAbstractItemView::clicked, this, &TMainform::ShellListClick);
    connect(model, &QAbstractItemModel::modelReset, this, &TMainform::ShellListPopulated);
    connect(ShellTree, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { RVShellLinkChange(index.data(kPathRole).toString()); });
    connect(&m_selectionWatcher, &QFutureWatcherBase::finished, this, &TMainform::selectionTaskEnded);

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
    settingsGuard([this] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(QStringLiteral("Preferences"), false))
            return;
        if (key.valueExists(QStringLiteral("CheckLigneDossier.Checked")))
            ShellList->setSelectionBehavior(key.readBool(QStringLiteral("CheckLigneDossier.Checked"))
                                                ? QAbstractItemView::SelectRows
                                                : QAbstractItemView::SelectItems);
        if (key.valueExists(QStringLiteral("CheckBoxGrid.Checked")))
            ShellList->setShowGrid(key.readBool(QStringLiteral("CheckBoxGrid.Checked")));
        // The font name before its size, as the fonts were designed.
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(ShellList), static_cast<QAbstractItemView *>(ShellTree)}) {
            const QString prefix = view->objectName();
            QFont font = view->font();
            if (key.valueExists(prefix + QStringLiteral(".Font")))
                font.setFamily(key.readString(prefix + QStringLiteral(".Font")));
            if (key.valueExists(prefix + QStringLiteral(".FontSize"))) {
                const int points = key.readInteger(prefix + QStringLiteral(".FontSize"));
                if (points > 0)
                    font.setPointSize(points);
            }
            view->setFont(font);
        }
    });
}

qint64 TMainform::itemCount() const
{
    return ShellList->model() ? ShellList->model()->rowCount() : 0;
}

qint64 TMainform::selectedCount() const
{
    return ShellList->selectionModel() ? ShellList->selectionModel()->selectedRows().size() : 0;
}

SelectionList TMainform::selectionList() const
{
    SelectionList items;
    if (!ShellList->selectionModel())
        return items;
    QModelIndexList rows = ShellList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : std::as_const(rows))
        items.append({row.data(kPathRole).toString(), row.data(kFolderRole).toBool()});
    return items;
}

QList<bool> TMainform::itemSelectedFlags() const
{
    QList<bool> flags(itemCount(), false);
    if (ShellList->selectionModel()) {
        for (const QModelIndex &row : ShellList->selectionModel()->selectedRows())
            flags[row.row()] = true;
    }
    return flags;
}

QList<bool> TMainform::itemFolderFlags() const
{
    QList<bool> flags;
    const QAbstractItemModel *model = ShellList->model();
    for (int row = 0; row < itemCount(); ++row)
        flags.append(model->index(row, 0).data(kFolderRole).toBool());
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
    const QModelIndex current = ShellTree->currentIndex();
    return current.isValid() ? current.data(kPathRole).toString().trimmed() : CurrentFolder;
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
    return isEditing(ShellList);
}

bool TMainform::canGoBack() const
{
    return false;
}

bool TMainform::canGoForward() const
{
    return false;
}

void TMainform::goBack()
{
}

void TMainform::goForward()
{
}

void TMainform::refreshViews()
{
    ShellTree->viewport()->update();
    if (!listIsEditing())
        ShellList->viewport()->update();
}

void TMainform::ActionActualiserExecute()
{
    refreshViews();
}

void TMainform::followMouse(QObject *view)
{
    // Focus follows the mouse, but never steals it from a name being edited or from the path
    // being typed, and only while the window is in front.
    if (!isActiveWindow() || listIsEditing() || isEditing(ShellTree)
        || ShellCombo->hasFocus())
        return;
    QWidget *target = (view == ShellList || view == ShellList->viewport()) ? static_cast<QWidget *>(ShellList)
                                                                          : static_cast<QWidget *>(ShellTree);
    if (!target->hasFocus())
        target->setFocus(Qt::MouseFocusReason);
}

void TMainform::RVShellLinkChange(const QString &folder)
{
    StatusSelection->clear();
    if (FSnapshotRestored && FStartupDone && !FClosing) {
        const QString trimmed = folder.trimmed();
        if (!trimmed.isEmpty() && QFileInfo(trimmed).isDir()) {
            CurrentFolder = trimmed;
            setMenuStatusText(QString());
        }
        UpdateActionStates(true);
    }
    QApplication::restoreOverrideCursor();
}

void TMainform::ShellListPopulated()
{
    if (!FStartupDone || !FSnapshotRestored || FClosing)
        return;
    // The chart page measures the folder itself when it is the page shown.
    if (RVPageControl->currentWidget() == TabSheetGraf)
        return;
    UpdateObjectCount();
    UpdateActionStates(true);
}

quint64 TMainform::itemSize(const SelectionItem &item, const std::atomic<bool> &cancel)
{
    if (!item.isFolder)
        return entrySize(item.path);
    // Every entry below the folder, hidden ones included; links are counted for themselves
    // and never followed.
    quint64 total = 0;
    QDirIterator it(item.path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !cancel.load(std::memory_order_relaxed))
        total += entrySize(it.next());
    return total;
}
