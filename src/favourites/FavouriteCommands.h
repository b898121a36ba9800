#pragma once
// The main window's commands on favourites that ask the user: the two add commands and the
// one-time import of the favourites of an older version. The questions and messages go
// through utilwin::prompts(), so tests answer them. GUI thread only.
#include "SelectionList.h"

class QWidget;

namespace favourites {

enum class AddKind { Folder, File };

// Adds the single selected item of the file list as a favourite after asking. Refused with a
// message (and a beep for a wrong kind): no item or several, a folder for the file command, a
// file or the root of a removable medium for the folder command, a path whose name is not
// UTF-8 (the settings keep paths as text and could not give its bytes back). True when the
// store changed: the caller rebuilds the menu.
bool addSelectedFavourite(QWidget *parent, AddKind kind, const SelectionList &selection);

// Offers once per user to take the favourites of the old settings file: nothing when the
// question was asked before or the file does not exist; otherwise the question, then the
// import and the offer to delete the file. The question is never asked again, whatever the
// answer. True when the store changed.
bool importOldFavourites(QWidget *parent);

} // namespace favourites
