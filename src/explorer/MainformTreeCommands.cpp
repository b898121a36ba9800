// The commands of the folder tree: its shortcut menu, "Replier l'arborescence", and the shown
// folder drawn in bold.
#include "FolderTreeModel.h"
#include "Mainform.h"
#include "RVShellLink.h"
#include "ShellTree.h"
#include "TreeCommands.h"

#include <QAction>
#include <QMenu>

void TMainform::createTreeCommands()
{
    m_treeExpander = new TreeExpander(ShellTree);
    const std::pair<const char *, void (TMainform::*)()> commands[] = {
        {"ExpandKids", &TMainform::ExpandKidsClick},
        {"ExpandFromHere", &TMainform::ExpandFromHereClick},
        {"CollapseFromHere", &TMainform::CollapseFromHereClick},
    };
    for (const auto &[name, handler] : commands) {
        QAction *item = ShellTreePopupMenu->findChild<QAction *>(QLatin1String(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, handler);
    }
    findChild<QAction *>(QStringLiteral("mnuReplierArborescence"))->setEnabled(true);
    ShellTree->setItemDelegate(new ShownFolderDelegate([this](const QModelIndex &index) { return isShownTreeFolder(index); },
                                                       ShellTree));
    // The bold moves with the shown folder.
    connect(m_shellLink, &RVShellLink::folderChanged, ShellTree->viewport(), qOverload<>(&QWidget::update));
}

bool TMainform::isShownTreeFolder(const QModelIndex &index) const
{
    // The link shows only a place it found to be a folder: no look at the disk while painting.
    return FSnapshotRestored && FStartupDone && !FClosing && index.isValid() && index == ShellTree->currentIndex()
           && ShellTree->treeModel()->nativePath(index) == m_shellLink->currentFolderNative();
}

void TMainform::redrawShownFolder()
{
    ShellTree->viewport()->update();
}

void TMainform::ExpandKidsClick()
{
    m_treeExpander->expandKids(ShellTree->currentIndex());
}

void TMainform::ExpandFromHereClick()
{
    m_treeExpander->expandBranch(ShellTree->currentIndex());
}

void TMainform::CollapseFromHereClick()
{
    m_treeExpander->collapseBranch(ShellTree->currentIndex());
}

void TMainform::mnuReplierArborescenceClick()
{
    // The top level (the system root and the volumes) stays in view; the list stays on the
    // tree's folder.
    m_treeExpander->collapseAll();
    ShellTree->scrollToTop();
    if (const QByteArray folder = ShellTree->selectedPath(); !folder.isEmpty())
        m_shellLink->navigateNative(folder);
}
