// The snapshot of the explorer: stored at close, replayed at start as the start mode asks.
#include "DirReader.h"
#include "Mainform.h"
#include "RVShellLink.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "Snapshot.h"
#include "SnapshotRestore.h"

#include <QTimer>

void TMainform::checkSnapshotStartMode()
{
    m_startsOnSystemRoot = Snapshot::checkStartMode();
    if (m_startsOnSystemRoot)
        m_shellLink->navigateFirstOf({QByteArrayLiteral("/")});
}

void TMainform::RestoreSnapshot()
{
    SnapshotToRestore snapshot = Snapshot::load();
    if (snapshot.mode <= 0) {
        // No last state to replay: the root chosen by the start mode, or, with no mode
        // chosen yet, the user's home folder.
        if (!m_startsOnSystemRoot)
            showStartFolder();
        FSnapshotRestored = true;
        return;
    }
    m_snapshotRestore = new SnapshotRestore(ShellTree, ShellList, m_shellLink, std::move(snapshot), this);
    connect(m_snapshotRestore, &SnapshotRestore::finished, this, &TMainform::snapshotRestoreEnded);
    m_snapshotRestore->start();
}

void TMainform::snapshotRestoreEnded()
{
    m_snapshotRestore->deleteLater();
    m_snapshotRestore = nullptr;
    FSnapshotRestored = true;
    redrawShownFolder();
    if (!FStartupDone || FClosing)
        return;   // the end of start-up takes the folder and the list as they are
    // Start-up ended while the replay ran: what its handlers skipped meanwhile is done now.
    RVShellLinkChange(treeSelectedFolder());
    ShellListPopulated();
}

void TMainform::SaveSnapshot()
{
    // A close during the replay would store a half-restored state over the user's own.
    if (!FSnapshotRestored)
        return;
    const ShellListModel *model = ShellList->listModel();
    SnapshotToStore snapshot;
    snapshot.topItem = ViewSnapshot::topVisibleRow(ShellTree);
    snapshot.runFolder = treeSelectedFolder();
    QList<int> rows;
    for (const QModelIndex &index : ShellList->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (const int row : std::as_const(rows))
        snapshot.selected.append({row, model->filePath(row)});
    snapshot.openFolders = ViewSnapshot::openFolders(ShellTree);
    snapshot.listEmpty = model->rowCount() == 0;
    if (rows.size() == 1 && !model->filePath(rows.first()).isEmpty()) {
        // The first item carrying the top item's caption, case aside.
        const QString top = model->item(ViewSnapshot::topVisibleRow(ShellList)).display;
        for (int row = 0; row < model->rowCount() && !snapshot.topItemFile; ++row) {
            if (model->item(row).display.compare(top, Qt::CaseInsensitive) == 0)
                snapshot.topItemFile = row;
        }
    }
    Snapshot::store(snapshot);
}
