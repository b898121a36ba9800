/*
 * Turns a few counts and flags of the window into decisions: which actions are enabled, how the
 * folder-size pane shows, which panel a splitter double click zooms, and which nice value a stored
 * priority index means. Each function reads only its arguments.
 */
#include "ActionRules.h"

QHash<QString, bool> actionStates(const ListState &list)
{
    // The actions that need at least one selected item.
    static const char *const selectionActions[] = {
        "ActionCouper", "ActionCopier", "ActionSupprimer", "ActionShredder", "ActionDateHeure",
        "ActionExport", "ActionAddFileFavori", "ActionAddFolderFavori"};

    QHash<QString, bool> states;
    const bool hasItems = list.itemCount > 0;
    // A selection counts only when the list has items: selectedCount 3 with itemCount 0 still
    // disables every selection action.
    const bool hasSelection = hasItems && list.selectedCount > 0;
    states.insert(QStringLiteral("ActionListeSelection"), hasItems);
    for (const char *name : selectionActions)
        states.insert(QLatin1String(name), hasSelection);
    states.insert(QStringLiteral("ActionRenommer"), hasItems && list.selectedCount > 1);
    states.insert(QStringLiteral("ActionDeplacePrecedent"), list.canGoBack);
    states.insert(QStringLiteral("ActionDeplaceSuivant"), list.canGoForward);
    return states;
}

FolderSizePane folderSizePane(qint64 itemCount)
{
    if (itemCount <= 0)
        return FolderSizePane::Hidden;
    return itemCount == 1 ? FolderSizePane::Disabled : FolderSizePane::Prompt;
}

SplitterZoom splitterZoomFor(int y, int rightPanelHeight, int leftPanelHeight)
{
    // With both panels 400 high, y below 180 zooms to the files, y above 220 to the folders, and
    // 180 to 220 restores.
    if (y < rightPanelHeight / 2 - 20)
        return SplitterZoom::Files;
    if (y > leftPanelHeight / 2 + 20)
        return SplitterZoom::Folders;
    return SplitterZoom::Restore;
}

bool niceForPriorityIndex(int index, int *nice)
{
    switch (index) {
    case 0: *nice = -5; return true;
    case 1: *nice = 0; return true;
    case 2: *nice = 10; return true;
    default: return false;
    }
}
