#pragma once
// The main window's two secure-deletion commands: shredding the selected items and wiping
// the free space of the volume of the folder selected in the tree. The window hands over
// what they need through ShredCommandHost. Both return at once: the work runs on a worker
// thread behind one progress window, and what follows it (the end message, the panes) runs
// from the window's event loop once the worker has ended. GUI thread only.
#include "ShredJob.h"
#include "Shredder.h"

#include <QList>
#include <QRect>
#include "SelectionList.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

using ShredSelectionItem = SelectionItem;

// The main window's side of the commands.
struct ShredCommandHost
{
    QWidget *parent = nullptr;
    QRect frame;                        // the main window's place and size
    bool startupDone = true;
    bool closing = false;
    QList<ShredSelectionItem> selection;   // the file list's selection, in list order
    int treeSelectionCount = 0;
    QString treeSelectedPath;           // the tree's selected folder; empty for a virtual node
    std::function<void(bool)> setListBusy;
    // true: freeze the file list (updates and painting); false: repaint, give the list the
    // focus and let it update again.
    std::function<void(bool)> suspendList;
    // Puts the text into the folder-size pane and clears the selection pane.
    std::function<void(const QString &folderSizeText)> resetStatusPanes;
    std::function<void()> quit;
    // The command's very last step, whichever way it ended (after the end message).
    std::function<void()> ended;
};

// The message boxes of the commands; tests replace them.
struct ShredDialogs
{
    // A warning with Yes and No; true for Yes.
    std::function<bool(QWidget *, const QString &)> askYesNo;
    // A warning with OK.
    std::function<void(QWidget *, const QString &)> warn;
    // An information box; error true shows the error icon.
    std::function<void(QWidget *, const QString &, bool error)> inform;
};
ShredDialogs &shredDialogs();

void ActionShredderExecute(const ShredCommandHost &host);
void ActionDiskPurgeExecute(const ShredCommandHost &host);

// The caption of a method index in confirmations ("Gutmann (35 passes)"); empty out of range.
QString ShredMethodCaption(int index);
// The progress window's title for a report of the engine, in the program's language.
QString ShredProgressCaption(const ShredProgress &progress, TShredMethod method);
// The question before a shred; empty when nothing is selected or the language file has no
// text for it.
QString ShredQuestion(const QList<ShredSelectionItem> &selection);

// The order in which a selection is shredded: its paths sorted case-insensitively, then
// taken from the last to the first.
QStringList ShredOrder(const QStringList &paths);

// True while a shred or a wipe started by these commands runs.
bool isShredRunning();
// Asks the running shred or wipe to stop (the shredder's cancel rules apply to the file it was
// writing) without an end message; 'stopped' runs on the window's thread once the worker has
// ended, at once when nothing runs. For a quit: the caller then closes.
void stopShred(const std::function<void()> &stopped);

// A job (not started; the caller connects ShredJob::finished, then starts it) that shreds the
// paths, sorted, then taken from the last to the first, behind one progress window placed at
// posX/posY. Its result says what the engine left and why, and what a cancel stopped.
ShredJob *ShredSelection(int posX, int posY, const QStringList &paths, int methodIndex,
                         QWidget *parent);
// The same for items of the file list: each is shredded by its real bytes.
ShredJob *ShredSelection(int posX, int posY, const QList<ShredSelectionItem> &items,
                         int methodIndex, QWidget *parent);
// The one message at the end of a shred: what a cancel stopped and left intact, then what
// could not be shredded and why. Empty when there is nothing to tell.
QString ShredEndMessage(const ShredResult &result);
// The wipe's result message: the outcome's sentence, its reasons, and for a normal user the
// administrator's part of the volume that could not be reached.
QString WipeEndMessage(const ShredResult &result);
// Starts wiping the free space of the volume holding 'path'; at the end shows the outcome's
// message, then calls 'ended' (may be empty) with the outcome.
void WipeDriveFreeSpace(const QString &path, QWidget *parent,
                        const std::function<void(TShredOutcome)> &ended);
