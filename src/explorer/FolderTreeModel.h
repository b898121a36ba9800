#pragma once
// The folder tree: "/" and every mounted volume at the top, then folders, read lazily when a
// branch is first expanded. Hidden folders are shown. A link to a folder is shown and can be
// opened, but a folder that is one of its own ancestors (a link loop) shows no children, so
// expanding can never run into a cycle.
// GUI thread only, like every item model.
#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>

#include <memory>
#include <sys/types.h>
#include <vector>

class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role { NativePathRole = Qt::UserRole + 1, PathRole };
    struct Node;

    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    // The index of a folder, reading the branches on the way; invalid when not reachable.
    QModelIndex indexForPath(const QByteArray &path);
    QByteArray nativePath(const QModelIndex &index) const;
    QString path(const QModelIndex &index) const;

    // Reads the volumes and every branch already read again, keeping what is still there.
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

signals:
    void renameFailed(const QString &message);

private:
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    std::vector<std::unique_ptr<Node>> readChildren(Node *node);
    void fetch(Node *node);
    void merge(Node *parent, std::vector<std::unique_ptr<Node>> fresh);
    void refreshNode(Node *node);
    std::vector<std::unique_ptr<Node>> readVolumes();

    std::unique_ptr<Node> m_root;
    QIcon m_folderIcon;
    QIcon m_driveIcon;
    QIcon m_linkIcon;
};
