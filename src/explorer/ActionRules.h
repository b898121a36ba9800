#pragma once
// The enable rules of the main window's actions and the other small decisions of the window
// that depend only on numbers: GUI-free so that they can be checked case by case.
// Pure functions of their arguments: safe from any thread.
#include <QHash>
#include <QString>

// What the list looks like when the action states are updated.
struct ListState
{
    qint64 itemCount = 0;
    qint64 selectedCount = 0;
    bool canGoBack = false;
    bool canGoForward = false;
};

// The wanted enabled state of each action the rules govern, by action name. Actions the rules
// do not name keep their state.
QHash<QString, bool> actionStates(const ListState &list);

// How the folder-size pane looks after an update that asks for the prompt.
enum class FolderSizePane { Hidden, Disabled, Prompt };
FolderSizePane folderSizePane(qint64 itemCount);

// Where a double click on the splitter falls, from its height in the window's client area.
enum class SplitterZoom { Files, Folders, Restore };
SplitterZoom splitterZoomFor(int y, int rightPanelHeight, int leftPanelHeight);

// The nice value of a stored "RadioGroupPriority.ItemIndex": 0 above normal, 1 normal, 2 below
// normal. False for any other index (nothing is changed then).
bool niceForPriorityIndex(int index, int *nice);
