#include "SnapshotRestore.h"

#include "DirReader.h"
#include "FolderTreeModel.h"
#include "RVShellLink.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"

#include <QHeaderView>

SnapshotRestore::SnapshotRestore(ShellTree *tree, ShellList *list, RVShellLink *link, SnapshotToRestore snapshot,
                                 QObject *parent)
    : QObject(parent), m_tree(tree), m_list(list), m_link(link), m_snapshot(std::move(snapshot))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &SnapshotRestore::finish);
    // Every report of the views may be the one a step waits for.
    FolderTreeModel *model = tree->treeModel();
    connect(model, &FolderTreeModel::pathReached, this, &SnapshotRestore::advance, Qt::QueuedConnection);
    connect(model, &FolderTreeModel::branchChanged, this, &SnapshotRestore::advance, Qt::QueuedConnection);
    connect(list, &ShellList::populated, this, &SnapshotRestore::advance, Qt::QueuedConnection);
    connect(link, &RVShellLink::folderChanged, this, [this] {
        m_folderShown = true;
        advance();
    }, Qt::QueuedConnection);
}

void SnapshotRestore::start()
{

    m_deadline.start();
    m_tree->scrollToTop();
    QMetaObject::invokeMethod(this, &SnapshotRestore::advance, Qt::QueuedConnection);
}

void SnapshotRestore::advance()
{
    if (!m_tree || !m_list || !m_link) {
        finish();
        return;
    }
    if (m_stage == Stage::Reopen) {
        if (!reopenNext())
            return;
        m_stage = Stage::ShowFolder;
        showFolder();
        return;
    }
    if (m_stage == Stage::ShowFolder) {
        if (!m_folderShown)
            return;
        // The start folder is where the history begins.
        m_link->clearHistory();
        m_stage = Stage::Settle;
    }
    if (m_stage == Stage::Settle && settle())
        finish();
}

// True once every stored folder has been reopened or skipped.
bool SnapshotRestore::reopenNext()
{
    FolderTreeModel *model = m_tree->treeModel();
    for (;;) {
        if (!m_reaching.isEmpty()) {
            if (model->isReaching(m_reaching))
                return false;
            // Reached, or known not to be there (or dropped by a newer reach: skipped too).
            const QModelIndex index = model->indexForPath(m_reaching);
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                m_tree->expand(up);
            if (index.isValid())
                m_tree->expand(index);
            m_reaching.clear();
        }
        if (m_nextFolder >= m_snapshot.openFolders.size())
            return true;
        const QString name = m_snapshot.openFolders[m_nextFolder++].trimmed();
        // The first node's display text is no path: it goes with the other names that are
        // not there.
        if (!name.startsWith(QLatin1Char('/')))
            continue;
        m_reaching = rv::platform::nativePath(name);
        model->reachPath(m_reaching);
    }
}

void SnapshotRestore::showFolder()
{
    // The system root first, then the last folder when it is still there.
    QList<QByteArray> candidates;
    if (!m_snapshot.runFolder.isEmpty())
        candidates.append(rv::platform::nativePath(m_snapshot.runFolder));
    candidates.append(QByteArrayLiteral("/"));
    m_folderShown = false;   // a folder the user chose meanwhile is not the one asked for
    m_link->navigateFirstOf(candidates);
}

// True once the scroll positions (and, in mode 2, the selection) are restored.
bool SnapshotRestore::settle()
{
    if (m_snapshot.mode == 1) {
        const FolderTreeModel *model = m_tree->treeModel();
        if (model->isBusy() || model->isReaching(m_link->currentFolderNative()))
            return false;
        if (m_snapshot.topItem.value_or(0) > 0)
            ViewSnapshot::scrollToRow(m_tree, *m_snapshot.topItem);
        return true;
    }
    if (m_list->listModel()->isLoading())
        return false;
    const QAbstractItemModel *model = m_list->model();
    const int lastColumn = model->columnCount() - 1;
    QItemSelection selection;
    for (const int row : std::as_const(m_snapshot.selectedRows)) {
        if (row >= 0 && row < model->rowCount())
            selection.select(model->index(row, 0), model->index(row, lastColumn));
    }
    if (!selection.isEmpty())
        m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (m_snapshot.topItemFile.value_or(0) > 0)
        ViewSnapshot::scrollToRow(m_list, *m_snapshot.topItemFile);
    return true;
}

void SnapshotRestore::finish()
{
    if (m_stage == Stage::Done)
        return;
    m_stage = Stage::Done;
    m_deadline.stop();
    emit finished();
}

namespace ViewSnapshot {

int topVisibleRow(const QTreeView *view)
{
    int row = 0;
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
        if (view->visualRect(index).bottom() >= 0)
            return row;
        ++row;
    }
    return 0;
}

int topVisibleRow(const QTableView *view)
{
    return std::max(0, view->rowAt(0));
}

// Rows that have just arrived are laid out lazily: the scroll range must cover them first.
void scrollToRow(QTreeView *view, int row)
{
    view->doItemsLayout();
    QModelIndex index = view->model()->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i) {
        const QModelIndex below = view->indexBelow(index);
        if (!below.isValid())
            break;
        index = below;
    }
    if (index.isValid())
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void scrollToRow(QTableView *view, int row)
{
    const QAbstractItemModel *model = view->model();
    if (model->rowCount() == 0)
        return;
    view->doItemsLayout();
    view->scrollTo(model->index(std::min(row, model->rowCount() - 1), 0), QAbstractItemView::PositionAtTop);
}

namespace {

void collectOpen(const ShellTree *tree, const QModelIndex &parent, QStringList &folders)
{
    const FolderTreeModel *model = tree->treeModel();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (tree->isExpanded(index)) {
            if (const QString path = model->path(index).trimmed(); !path.isEmpty())
                folders.append(path);
        }
        collectOpen(tree, index, folders);
    }
}

} // namespace

QStringList openFolders(const ShellTree *tree)
{
    const FolderTreeModel *model = tree->treeModel();
    const QModelIndex first = model->index(0, 0);
    if (!first.isValid())
        return {};
    QStringList folders;
    collectOpen(tree, {}, folders);
    // The first node counts by its text alone, expanded or not; when expanded, the walk put
    // its path first.
    if (tree->isExpanded(first) && !model->path(first).trimmed().isEmpty())
        folders.removeFirst();
    if (const QString text = first.data().toString().trimmed(); !text.isEmpty())
        folders.prepend(text);
    return folders;
}

} // namespace ViewSnapshot
