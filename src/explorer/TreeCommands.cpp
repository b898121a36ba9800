/*
 * Expands a ShellTree as a breadth-first walk held in two deques: m_queue holds folders still to
 * open, and m_waiting holds folders already expanded whose branch read is pending. startExpansion
 * seeds the queue with one folder and calls pump. pump runs again, queued, after each
 * branchChanged; it moves the children of read folders into the queue and opens more while fewer
 * than kReadsAtOnce are waiting. Every command first calls cancel, which empties both deques and
 * emits finished if an expansion was running. ShownFolderDelegate restyles the node its predicate
 * picks.
 */
#include "TreeCommands.h"

#include "FolderTreeModel.h"
#include "ShellTree.h"

#include <utility>

TreeExpander::TreeExpander(ShellTree *tree) : QObject(tree), m_tree(tree)
{
    // Queued: the walk goes on once the model has finished the change it reports.
    connect(tree->treeModel(), &FolderTreeModel::branchChanged, this, &TreeExpander::pump, Qt::QueuedConnection);
}

void TreeExpander::expandKids(const QModelIndex &folder)
{
    startExpansion(folder, false);
}

void TreeExpander::expandBranch(const QModelIndex &folder)
{
    startExpansion(folder, true);
}

void TreeExpander::startExpansion(const QModelIndex &folder, bool wholeBranch)
{
    cancel();
    if (!folder.isValid())
        return;
    // The seed always waits for its children. With wholeBranch false, those children are queued
    // with childrenToo false, so they are expanded but not followed, which gives exactly two
    // levels.
    m_queue.push_back({folder, true, wholeBranch});
    m_active = true;
    pump();
}

void TreeExpander::collapseBranch(const QModelIndex &folder)
{
    cancel();
    if (!folder.isValid())
        return;
    const QAbstractItemModel *model = m_tree->model();
    // The walk covers only the rows the model already holds and waits for no read, so the whole
    // collapse finishes within this call.
    std::deque<QModelIndex> todo{folder};
    while (!todo.empty()) {
        const QModelIndex index = todo.front();
        todo.pop_front();
        m_tree->collapse(index);
        for (int row = 0; row < model->rowCount(index); ++row)
            todo.push_back(model->index(row, 0, index));
    }
}

void TreeExpander::collapseAll()
{
    cancel();
    m_tree->collapseAll();
}

void TreeExpander::cancel()
{
    m_queue.clear();
    m_waiting.clear();
    // exchange reads and clears the flag in one step, so finished is emitted once per expansion
    // even if cancel is called again.
    if (std::exchange(m_active, false))
        emit finished();
}

bool TreeExpander::isRead(const QModelIndex &index) const
{
    const FolderTreeModel *model = m_tree->treeModel();
    // A folder counts as read when no read is running for it and the model has nothing more to
    // fetch.
    return !model->isReading(index) && !model->canFetchMore(index);
}

void TreeExpander::open(const Pending &folder)
{
    m_tree->expand(folder.index);
    // A view whose layout is pending only notes the expansion: the read starts here.
    FolderTreeModel *model = m_tree->treeModel();
    if (model->canFetchMore(folder.index))
        model->fetchMore(folder.index);
    // A folder whose children are not followed is done once it is expanded; only folders that are
    // followed wait for their branch.
    if (folder.childrenToo)
        m_waiting.push_back(folder);
}

// Takes the folders whose branch has arrived, then opens more while few reads run; a branch
// read earlier gives its children at once, hence the loop.
void TreeExpander::pump()
{
    // m_tree is a QPointer, so a queued pump that arrives after the tree is gone does nothing.
    if (!m_tree)
        return;
    const QAbstractItemModel *model = m_tree->model();
    for (bool moved = true; moved;) {
        moved = false;
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            // An index that became invalid, because its branch left the tree, counts as done: it
            // is removed and adds no children.
            if (it->index.isValid() && !isRead(it->index)) {
                ++it;
                continue;
            }
            const Pending done = *it;
            it = m_waiting.erase(it);
            moved = true;
            for (int row = 0; done.index.isValid() && row < model->rowCount(done.index); ++row) {
                const QModelIndex child = model->index(row, 0, done.index);
                if (!child.data(FolderTreeModel::IsLinkRole).toBool())
                    m_queue.push_back({child, done.wholeBranch, done.wholeBranch});
            }
        }
        // At most kReadsAtOnce (8) folders wait at a time; with 8 waiting, nothing new opens until
        // a branch arrives and a later pump frees a slot.
        while (!m_queue.empty() && m_waiting.size() < kReadsAtOnce) {
            const Pending next = m_queue.front();
            m_queue.pop_front();
            if (next.index.isValid())
                open(next);
            // An opened folder may already be read, so setting moved makes the outer loop take its
            // children in another pass.
            moved = true;
        }
    }
    // finished is owed only while m_active is set; the flag is cleared before emitting, so a slot
    // that starts a new command begins from a clean state.
    if (m_active && !isBusy()) {
        m_active = false;
        emit finished();
    }
}

ShownFolderDelegate::ShownFolderDelegate(std::function<bool(const QModelIndex &)> isShownFolder, QObject *parent)
    : QStyledItemDelegate(parent), m_isShownFolder(std::move(isShownFolder))
{
}

void ShownFolderDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_isShownFolder(index))
        return;
    option->font.setBold(true);
    // The node's text is painted in the palette's window-text colour instead of the view's text
    // colour.
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
}
