#include "ShellTree.h"

#include "FolderTreeModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>

ShellTree::ShellTree(QWidget *parent) : QTreeView(parent), m_model(new FolderTreeModel(this))
{
    setObjectName(QStringLiteral("ShellTree"));
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!m_selecting && current.isValid()) {
            m_wanted.clear();
            if (m_model->isTrash(current))
                emit trashSelected();
            else
                emit folderSelected(m_model->path(current), m_model->nativePath(current));
        }
    });
    // A branch read in the background may remove the current folder's row: the current item
    // then moves, which is no choice of the user's.
    connect(m_model, &FolderTreeModel::branchAboutToChange, this, [this] { m_selecting = true; });
    connect(m_model, &FolderTreeModel::branchChanged, this, [this] { m_selecting = false; });
    connect(m_model, &FolderTreeModel::pathReached, this, [this](const QByteArray &path, const QModelIndex &index) {
        if (path != m_wanted)
            return;
        m_wanted.clear();
        if (index.isValid())
            showSelected(index, m_editWanted);
    });
    connect(m_model, &FolderTreeModel::folderRenamed, this, [this](const QModelIndex &index) {
        if (index == currentIndex())
            emit folderSelected(m_model->path(index), m_model->nativePath(index));
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        emit folderExpanded(m_model->path(index));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        emit folderCollapsed(m_model->path(index));
    });
    connect(m_model, &FolderTreeModel::renameFailed, this, [this](const QString &message) {
        emit errorOccurred(message);
        QMessageBox::warning(this, QStringLiteral("Ravendole"), message);
    });
}

bool ShellTree::selectPath(const QByteArray &path, bool edit)
{
    m_wanted = path;
    m_editWanted = edit;
    const QModelIndex index = m_model->reachPath(path, m_model->placeOf(currentIndex()));
    if (!m_model->isReaching(path))
        m_wanted.clear();
    if (!index.isValid())
        return false;
    showSelected(index, edit);
    return true;
}

void ShellTree::showSelected(const QModelIndex &index, bool edit)
{
    m_selecting = true;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index);
    m_selecting = false;
    if (edit)
        this->edit(index);
}

void ShellTree::focusInEvent(QFocusEvent *event)
{
    // A view without a current item makes its first row current when it gets the focus: no
    // choice of the user's, and the folder on its way through selectPath() must win.
    const bool wasSelecting = std::exchange(m_selecting, true);
    QTreeView::focusInEvent(event);
    m_selecting = wasSelecting;
}

QByteArray ShellTree::selectedPath() const
{
    return m_model->nativePath(currentIndex());
}

void ShellTree::editSelected()
{
    if (currentIndex().isValid())
        edit(currentIndex());
}

void ShellTree::refresh()
{
    // The rows still there keep their place, so expansion and selection stay as they are.
    m_selecting = true;
    m_model->refreshAll();
    m_selecting = false;
}
