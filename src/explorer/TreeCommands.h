#pragma once
// The commands of the folder tree's shortcut menu: expand a folder's children, expand or
// collapse a whole branch; and the delegate that draws the shown folder in bold.
//
// The tree reads a branch in the background the first time it opens, so expanding is a walk
// that goes on as branches arrive: a folder is expanded, and once its branch is read its
// children are taken in turn, breadth first, a few reads at a time. Links to folders are not
// entered (a link to "/" would open the whole disk under it). The walk ends when the branch
// is fully open, when another command of this class starts, or when the branch leaves the
// tree. GUI thread only.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <deque>
#include <functional>

class ShellTree;

class TreeExpander : public QObject
{
    Q_OBJECT
public:
    explicit TreeExpander(ShellTree *tree);

    // Expands 'folder' by one level, then each of its children by one level.
    void expandKids(const QModelIndex &folder);
    // Expands the whole branch below 'folder'.
    void expandBranch(const QModelIndex &folder);
    // Collapses 'folder' and every folder below it.
    void collapseBranch(const QModelIndex &folder);
    // Collapses every folder of the tree.
    void collapseAll();
    // Whether an expansion is still on its way.
    bool isBusy() const { return !m_waiting.empty() || !m_queue.empty(); }

signals:
    // An expansion has gone as far as it goes, or was cut short by another command.
    void finished();

private:
    struct Pending
    {
        QPersistentModelIndex index;
        bool childrenToo;   // expand its children once it is read (one level more)
        bool wholeBranch;   // and theirs, down to the leaves
    };
    void startExpansion(const QModelIndex &folder, bool wholeBranch);
    void cancel();
    void open(const Pending &folder);
    void pump();
    bool isRead(const QModelIndex &index) const;

    static constexpr int kReadsAtOnce = 8;
    QPointer<ShellTree> m_tree;
    std::deque<Pending> m_queue;     // folders to open, in order
    std::deque<Pending> m_waiting;   // opened, their branch being read
    bool m_active = false;           // an expansion runs: finished() is owed
};

// Draws in bold, in the window-text colour, the node for which 'isShownFolder' is true.
class ShownFolderDelegate : public QStyledItemDelegate
{
public:
    ShownFolderDelegate(std::function<bool(const QModelIndex &)> isShownFolder, QObject *parent);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::function<bool(const QModelIndex &)> m_isShownFolder;
};
