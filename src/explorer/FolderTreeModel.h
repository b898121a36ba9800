#pragma once
// The folder tree. At the top, in this order: the places (the home folder and the user's
// folders that exist), the mounted volumes other than "/" (named by the label of their file
// system when they have one), the trash, and "/" last; then folders, read lazily when a
// branch is first expanded. A place is a branch like any folder, its nodes under their full
// paths; paths are looked up in the volumes' branches, unless a place is named to look in.
// The trash's node has the path kTrashPlace (Places.h) and no branch. Volume labels are read
// on a background thread and shown when they come. Hidden folders are shown. A link to a folder is shown and can be
// opened, but a folder that is one of its own ancestors (a link loop) shows no children, so
// expanding can never run into a cycle.
//
// Branches are read on background threads, as the file list reads its folder: expanding a
// folder on a share that stopped answering leaves the window free, and its rows appear when
// the read ends. The model lives on the GUI thread and never waits for a read: one still
// running when the model goes (stuck on a dead mount, say) ends on its own and its result is
// dropped. While a branch is being read it keeps its rows and its expander.
#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>

#include <memory>
#include <vector>

namespace rv::platform {
class ReturnPath;
}

class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        NativePathRole = Qt::UserRole + 1,
        PathRole,
        IsLinkRole,   // bool: the node is a symbolic link to a folder
    };
    struct Node;
    struct BranchRead;

    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    // The index of a folder when every branch on the way to it has been read; invalid
    // otherwise. Reads nothing.
    QModelIndex indexForPath(const QByteArray &path) const;
    // Goes towards the folder 'path': returns its index at once when the branches on the way
    // are read; else reads the missing ones in the background and emits pathReached() once
    // the folder is in the tree or known not to be. A newer call replaces an earlier one
    // still on its way.
    // 'within' names a place at the top (its full path) to look in first when it holds
    // 'path': a choice made inside a place stays there. Else the path of a place is that
    // place, and any other path is looked up under its volume.
    QModelIndex reachPath(const QByteArray &path, const QByteArray &within = {});
    // The full path of the place at the top that holds 'index' (the place itself included);
    // empty when 'index' is in a volume's branch or is the trash.
    QByteArray placeOf(const QModelIndex &index) const;
    // Whether 'index' is the trash's node.
    bool isTrash(const QModelIndex &index) const;
    // Whether a reachPath(path) is on its way.
    bool isReaching(const QByteArray &path) const;
    QByteArray nativePath(const QModelIndex &index) const;
    QString path(const QModelIndex &index) const;
    // Whether a read of the branch below 'index' is running.
    bool isReading(const QModelIndex &index) const;
    // Whether any read is running.
    bool isBusy() const { return !m_reads.isEmpty(); }

    // Reads the volumes at once and every branch already read again in the background,
    // keeping what is still there.
    void refreshAll();
    // Reads one branch again if it was read.
    void refreshPath(const QByteArray &path);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Renaming a folder (through setData) keeps its row, its branch and its selection under
    // the new name; folderRenamed() follows.

signals:
    void renameFailed(const QString &message);
    void folderRenamed(const QModelIndex &index);
    // The end of a reachPath() that had to read: 'index' is the folder, invalid when it is not
    // in the tree (it does not exist, or is no folder).
    void pathReached(const QByteArray &path, const QModelIndex &index);
    // Around each change that a finished read makes to the rows, so that a view can tell
    // those changes from the user's.
    void branchAboutToChange();
    void branchChanged();

private:
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    Node *findNode(const QByteArray &path) const;
    Node *volumeFor(const QByteArray &path) const;
    void startRead(Node *node);
    void readDone(quint64 readId, const std::shared_ptr<BranchRead> &read);
    void apply(Node *node, const BranchRead &read);
    void merge(Node *parent, std::vector<std::unique_ptr<Node>> fresh);
    void forgetReads(Node *node);
    void renameNode(Node *node, const QByteArray &newName);
    static void movePaths(Node *node, const QByteArray &path);
    void refreshNode(Node *node);
    void advanceReach();
    std::vector<std::unique_ptr<Node>> readVolumes();
    // The nodes at the top, places and trash included, in their order; mergeTop() puts them
    // in place keeping the nodes (and branches) still there.
    std::vector<std::unique_ptr<Node>> readTop();
    void mergeTop(std::vector<std::unique_ptr<Node>> fresh);
    Node *baseFor(const QByteArray &path, const QByteArray &within) const;
    QList<Node *> nodesFor(const QByteArray &path) const;
    void askLabels(const QStringList &devices);
    void applyLabels(const QHash<QString, QString> &labels);

    std::unique_ptr<Node> m_root;
    QIcon m_folderIcon;
    QIcon m_driveIcon;
    QIcon m_linkIcon;
    std::shared_ptr<rv::platform::ReturnPath> m_return;
    QHash<quint64, Node *> m_reads;   // the running reads, by id
    quint64 m_lastRead = 0;
    QByteArray m_reaching;            // the path of a reachPath() on its way
    QByteArray m_reachingWithin;      // and the place it looks in
    QHash<QString, QString> m_labels; // volume labels by device, "" for none; asked once each
    QIcon m_trashIcon;
};
