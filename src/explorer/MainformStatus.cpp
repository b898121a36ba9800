// The status panes under the file list, the selection-size task and the selection commands.
#include "ActionRules.h"
#include "BackgroundPool.h"
#include "Formatting.h"
#include "Mainform.h"
#include "ExplorerPreferences.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString kSection = QStringLiteral("FenetrePrincipale");
}

void TMainform::UpdateObjectCount()
{
    StatusNombreObjets->setText(objectCountText(itemCount(), appStatusWords()));
    CalculSelection();
}

// While ListBusy is set, the call returns without running a task and without asking for a rerun.
void TMainform::CalculSelection()
{
    // One task at a time; a change made while it runs is weighed once it has ended.
    if (ListBusy)
        return;
    // Any number of changes made while a task runs collapse into a single rerun, which
    // selectionTaskEnded starts.
    if (FSelectionTasks != 0) {
        m_selectionTaskAgain = true;
        return;
    }
    ++FSelectionTasks;
    // The selection, the item count and the folder are read here on the window's thread. The
    // task's lambda captures them by value, so the task never reads the widgets.
    SelectionSnapshot snapshot;
    snapshot.selected = selectionList();
    snapshot.itemCount = itemCount();
    snapshot.shownFolder = treeSelectedFolder();
    const StatusWords words = appStatusWords();
    // The shared pointer keeps the cancel flag alive for the task's whole run, whatever later
    // happens to m_cancelTasks.
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancelTasks;
    const ItemSizeFunction sizeOf = [cancel](const SelectionItem &item) { return itemSize(item, *cancel); };
    // On the background pool, which nothing waits for: a selection on a share that stopped
    // answering must not hold the window's exit.
    m_selectionWatcher.setFuture(QtConcurrent::run(rv::platform::backgroundPool(), [snapshot, sizeOf, words] {
        rv::platform::lowerBackgroundPriority();
        return selectionText(snapshot, sizeOf, words);
    }));
}

void TMainform::selectionTaskEnded()
{
    if (FSelectionTasks > 0)
        --FSelectionTasks;
    const std::optional<QString> text = m_selectionWatcher.result();
    // An empty result leaves the previous selection text and rename state as they were.
    if (text) {
        StatusSelection->setText(*text);
        // The rename of several items is the only one the simple rename offers.
        const qint64 count = selectedCount();
        // Rename is enabled only when more than one item is selected: two selected enables it, one
        // disables it. With nothing selected, its state is left unchanged.
        if (count > 0)
            setActionEnabled(QStringLiteral("ActionRenommer"), count > 1);
    }
    emit selectionTaskFinished();
    // A rerun asked for during the task starts now, unless the window is closing.
    if (m_selectionTaskAgain && !FClosing) {
        m_selectionTaskAgain = false;
        CalculSelection();
    }
}

void TMainform::showFolderSizePrompt(qint64 count)
{
    // The Hidden case also clears the selection and count panes, so no stale numbers stay beside a
    // hidden size pane.
    switch (folderSizePane(count)) {
    case FolderSizePane::Hidden:
        StatusTailleDossier->hide();
        StatusSelection->clear();
        StatusNombreObjets->clear();
        break;
    case FolderSizePane::Disabled:
        StatusTailleDossier->setEnabled(false);
        break;
    case FolderSizePane::Prompt:
        StatusTailleDossier->setText(appText(kSection, QStringLiteral("StrStatusTailleDossier")));
        StatusTailleDossier->setEnabled(true);
        break;
    }
}


// ---------------------------------------------------------------------------------------------
// Selection commands

void TMainform::ActionListeSelectionExecute()
{
    // If not every item is selected, all items are selected; if every item is, all are deselected.
    // With 10 items, 9 selected selects all and 10 selected clears all.
    selectAllItems(selectedCount() != itemCount());
    CalculSelection();
    UpdateActionStates(false);
}

void TMainform::ActionInversSelectExecute()
{
    // Nothing happens unless the list has focus and canInverseSelection allows it for the current
    // counts.
    if (!listHasFocus() || !canInverseSelection(itemCount(), selectedCount()))
        return;
    const bool includeFolders = readSelectInversePreference();
    setItemSelectedFlags(invertedSelection(itemSelectedFlags(), itemFolderFlags(), includeFolders));
    CalculSelection();
}

bool TMainform::readSelectInversePreference()
{
    return ExplorerPreferences::loadSelectInverse();
}

void TMainform::ShellListClick()
{
    // With more than three items and at least one selected, the hint shows until the timer clears
    // it. With three items, or with none selected, any earlier hint is cleared at once.
    if (itemCount() > 3 && selectedCount() > 0) {
        setMenuStatusText(appText(kSection, QStringLiteral("StrSelectInverse")));
        ThreadedTimerInverseSelect->start();
    } else {
        setMenuStatusText(QString());
    }
}

void TMainform::ThreadedTimerInverseSelectTimer()
{
    ThreadedTimerInverseSelect->stop();
    setMenuStatusText(QString());
}

void TMainform::ShellListMouseDown()
{
    // Clicks before start-up has ended, or while the window is closing, start no task.
    if (!FStartupDone || FClosing)
        return;
    CalculSelection();
    UpdateActionStates(false);
}
