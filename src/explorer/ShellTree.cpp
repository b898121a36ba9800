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
        if (!m_selecting && current.isValid())
            emit folderSelected(m_model->path(current), m_model->nativePath(current));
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

bool ShellTree::selectPath(const QByteArray &path)
{
    const QModelIndex index = m_model->indexForPath(path);
    if (!index.isValid())
        return false;
    m_selecting = true;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index);
    m_selecting = false;
    return true;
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
    const QByteArray current = selectedPath();
    m_selecting = true;
    m_model->refreshAll();
    m_selecting = false;
    if (!current.isEmpty())
        selectPath(current);
}
