#pragma once
// The GUI-free side of the selection and status panes: the texts of the object-count and
// selection panes, the weighing of a selection and the inverse selection. The window reads the
// list on the main thread, hands these routines plain values, and shows what they return.
#include "Formatting.h"
#include "SelectionList.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>


// The words the panes are built from (LanguageFile texts of "FenetrePrincipale").
struct StatusWords
{
    QString oneObject;    // "Str1ObjetDans"
    QString objects;      // "StrObjets"
    QString selection;    // "StrSelection"
    QString selections;   // "StrSelections"
    SizeWords sizes;      // the sizes' unit words
};
// The words of the running program's LanguageFile (empty when there is none).
StatusWords appStatusWords();

// The object-count pane for a list of 'count' items: empty for none, the one-object text
// alone for one, "1.234 objets" for more.
QString objectCountText(qint64 count, const StatusWords &words);

// The size of one item in bytes: the recursive size of a folder, the size of a file. Called
// on the task's thread. Throws to end the task without a result.
using ItemSizeFunction = std::function<quint64(const SelectionItem &item)>;

// What the selection task weighs, taken from the list on the main thread.
struct SelectionSnapshot
{
    SelectionList selected;     // in list order
    qint64 itemCount = 0;       // items in the list
    QString shownFolder;        // the tree's selected folder
};

// The selection pane's text. One item: count, "StrSelection" and its size, even when 0.
// Several items: count, "StrSelections" and the total when it is above 0, else empty; when
// every item of the list is selected the total is the size of the shown folder itself rather
// than the sum of its items. Nothing selected: empty. Returns nullopt when 'sizeOf' threw
// (the pane then keeps what it showed). Safe to run on any thread.
std::optional<QString> selectionText(const SelectionSnapshot &snapshot, const ItemSizeFunction &sizeOf,
                                     const StatusWords &words);

// Whether the inverse selection applies: a list of at least four items with one selected
// (the window also asks that the list has the focus).
bool canInverseSelection(qint64 itemCount, qint64 selectedCount);

// The selection after inverting 'selected' (one flag per list item). Folders keep their state
// unless 'includeFolders'. Both lists have one entry per item of the list.
QList<bool> invertedSelection(const QList<bool> &selected, const QList<bool> &isFolder, bool includeFolders);

// The last name of a path as the path button copies it: the part after the last "/", empty
// for a root or a path ending in "/".
QString lastPathName(const QString &path);
