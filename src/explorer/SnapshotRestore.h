#pragma once
// Replays a snapshot on the shell views at start, and reads from them what a close stores.
//
// The tree reads its branches and the link checks its folder in the background, so the
// replay is a short sequence of steps, each waiting for what the views report: reopen the
// expanded folders one after the other (each is reached in the tree, then expanded by one
// level; a folder that no longer exists is skipped), show the last folder or else the system
// root, then restore the tree's scroll position (mode 1) or reselect the items and restore the
// list's scroll position (mode 2). A folder on a mount that stopped answering must not keep
// the window asleep: after a deadline the replay ends with what it reached.
// GUI thread only.
#include "Snapshot.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemView;
class QTreeView;
class QTableView;
class RVShellLink;
class ShellList;
class ShellTree;

class SnapshotRestore : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 10000;

    SnapshotRestore(ShellTree *tree, ShellList *list, RVShellLink *link, SnapshotToRestore snapshot,
                    QObject *parent = nullptr);

    // Starts the replay of a snapshot whose mode is 1 or 2; finished() follows, never from
    // within this call.
    void start();

signals:
    void finished();

private:
    enum class Stage { Reopen, ShowFolder, Settle, Done };
    void advance();
    bool reopenNext();
    void showFolder();
    bool settle();
    void finish();

    QPointer<ShellTree> m_tree;
    QPointer<ShellList> m_list;
    QPointer<RVShellLink> m_link;
    SnapshotToRestore m_snapshot;
    Stage m_stage = Stage::Reopen;
    qsizetype m_nextFolder = 0;
    QByteArray m_reaching;        // the folder being reached in the tree
    bool m_folderShown = false;   // the link has shown the start folder
    QTimer m_deadline;
};

namespace ViewSnapshot {

// The row, among the rows a view can show (expanded branches included), at the top of its
// viewport; 0 when it is scrolled to the top or empty.
int topVisibleRow(const QTreeView *view);
int topVisibleRow(const QTableView *view);
// Scrolls so that the row'th showable row is at the top (as far as the view can scroll).
void scrollToRow(QTreeView *view, int row);
void scrollToRow(QTableView *view, int row);
// The trimmed text of the tree's first node, then the trimmed full path of every expanded
// folder among the nodes read so far, in tree order.
QStringList openFolders(const ShellTree *tree);

} // namespace ViewSnapshot
