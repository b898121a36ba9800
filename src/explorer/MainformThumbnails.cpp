// The file list's thumbnail view: the switch between the report view and the thumbnails, and
// the thumbnail preferences applied to it.
#include "Mainform.h"
#include "RVShellLink.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ThumbnailLoader.h"
#include "ThumbnailPreferences.h"
#include "ThumbnailView.h"

#include <QAction>
#include <QSet>
#include <QStackedWidget>

// Puts the report list and the thumbnail view on one stacked widget, with the list as the first
// page; the thumbnail view is built over ShellList, and its clicks reach the same handler as the
// list's.
QWidget *TMainform::createListStack(QWidget *parent)
{
    m_listStack = new QStackedWidget(parent);
    m_listStack->setObjectName(QStringLiteral("PileListe"));
    ShellList->setParent(m_listStack);
    m_listStack->addWidget(ShellList);
    ShellThumbnails = new ::ThumbnailView(ShellList, m_listStack);
    ShellThumbnails->setObjectName(QStringLiteral("ShellListVignettes"));
    m_listStack->addWidget(ShellThumbnails);
    connect(ShellThumbnails, &QAbstractItemView::clicked, this, &TMainform::ShellListClick);
    connect(ShellThumbnails, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Opens the clicked row through ShellList only after startup, only while the window is not
        // closing, and only with exactly one item selected.
        if (FStartupDone && !FClosing && selectedCount() == 1)
            ShellList->openRow(index.row());
    });
    // The pictures of the folder left behind are no longer wanted.
    connect(m_shellLink, &RVShellLink::folderChanged, ShellThumbnails->loader(), &ThumbnailLoader::clear);
    return m_listStack;
}

bool TMainform::thumbnailsShown() const
{
    // A missing toggle action counts as the report view.
    const QAction *toggle = action(QStringLiteral("ActionBoutonVignettes"));
    return toggle && toggle->isChecked();
}

void TMainform::loadThumbnailSize()
{
    if (const std::optional<int> edge = ThumbnailPreferences::loadEdge())
        ShellThumbnails->setEdge(*edge);
}

void TMainform::applyThumbnailPreferences()
{
    loadThumbnailSize();
    ShellThumbnails->setFoldersLeftOut(ThumbnailPreferences::loadFoldersLeftOut());
}

void TMainform::ActionBoutonVignettesExecute()
{
    const ThumbnailPreferences::Switch prefs = ThumbnailPreferences::loadSwitch();
    m_thumbnailNames.clear();
    // Captions are read here because clearSelection below wipes the rows' selection; with
    // keepSelection off, the switch ends with nothing selected.
    if (prefs.keepSelection) {
        const QList<bool> selected = itemSelectedFlags();
        for (int row = 0; row < selected.size(); ++row) {
            if (selected[row])
                m_thumbnailNames.append(ShellList->listModel()->item(row).display);
        }
    }
    ListBusy = true;
    // Painting stays off during the page change and comes back before the reselection below.
    m_listStack->setUpdatesEnabled(false);
    // The two views share one selection: the switch loses it unless it is kept, as a list
    // rebuilt in another style would.
    ShellList->clearSelection();
    if (thumbnailsShown()) {
        ShellThumbnails->setEdge(prefs.edge);
        ShellThumbnails->setFoldersLeftOut(ThumbnailPreferences::loadFoldersLeftOut());
        m_listStack->setCurrentWidget(ShellThumbnails);
    } else {
        // Leaving the thumbnails drops the pictures the loader holds.
        ShellThumbnails->loader()->clear();
        m_listStack->setCurrentWidget(ShellList);
    }
    ListBusy = false;
    m_listStack->setUpdatesEnabled(true);
    // This runs after the page switch, so reselectByCaption sees which view now shows.
    if (prefs.keepSelection)
        reselectByCaption(m_thumbnailNames);
    m_thumbnailNames.clear();
    UpdateActionStates(false);
}

// Selects every row whose caption is in the list, duplicates included, and replaces the whole
// selection in one call. In the thumbnail view with folders left out, a folder is never selected:
// captions {"a.jpg", "Photos"}, with Photos a folder, select only a.jpg there but both in the
// report view.
void TMainform::reselectByCaption(const QStringList &captions)
{
    const QSet<QString> wanted(captions.cbegin(), captions.cend());
    const ShellListModel *model = ShellList->listModel();
    QList<bool> flags(model->rowCount(), false);
    const bool hideFolders = thumbnailsShown() && ShellThumbnails->foldersLeftOut();
    for (int row = 0; row < model->rowCount(); ++row)
        flags[row] = wanted.contains(model->item(row).display) && !(hideFolders && model->isFolder(row));
    setItemSelectedFlags(flags);
}
