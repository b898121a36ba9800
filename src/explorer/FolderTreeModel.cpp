#include "FolderTreeModel.h"

#include "DirReader.h"
#include "NaturalCompare.h"
#include "RenameItem.h"
#include "Volumes.h"

#include <QFileIconProvider>

#include <algorithm>
#include <dirent.h>

using namespace rv::platform;

struct FolderTreeModel::Node
{
    QByteArray path;
    QString display;
    QString fold;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool fetched = false;
    bool isVolume = false;
    bool isLink = false;
    bool loop = false;

    int row() const
    {
        if (!parent)
            return 0;
        const auto &siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this)
                return int(i);
        return -1;
    }
    Node *child(const QByteArray &name) const
    {
        for (const auto &c : children)
            if (c->path == joinPath(path, name))
                return c.get();
        return nullptr;
    }
};

namespace {

bool nodeLess(const std::unique_ptr<FolderTreeModel::Node> &, const std::unique_ptr<FolderTreeModel::Node> &);

} // namespace

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
    QFileIconProvider icons;
    m_folderIcon = icons.icon(QFileIconProvider::Folder);
    m_driveIcon = icons.icon(QFileIconProvider::Drive);
    m_linkIcon = QIcon::fromTheme(QStringLiteral("folder-remote"), m_folderIcon);
    m_root->fetched = true;
    m_root->children = readVolumes();
    for (auto &child : m_root->children)
        child->parent = m_root.get();
}

FolderTreeModel::~FolderTreeModel() = default;

std::vector<std::unique_ptr<FolderTreeModel::Node>> FolderTreeModel::readVolumes()
{
    std::vector<std::unique_ptr<Node>> volumes;
    for (const Volume &v : driveVolumes()) {
        auto node = std::make_unique<Node>();
        node->path = rv::platform::nativePath(v.mountPoint);
        node->display = v.mountPoint;
        node->fold = node->display;
        node->isVolume = true;
        volumes.push_back(std::move(node));
    }
    return volumes;
}

FolderTreeModel::Node *FolderTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex FolderTreeModel::indexOf(Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, node);
}

std::vector<std::unique_ptr<FolderTreeModel::Node>> FolderTreeModel::readChildren(Node *node)
{
    std::vector<std::unique_ptr<Node>> children;
    Fd fd(openDir(node->path));
    if (!fd.isValid())
        return children;
    NodeStat self;
    if (statAt(fd.get(), ".", self)) {
        // A folder that is one of its own ancestors came through a link: stop there.
        for (Node *up = node->parent; up && up != m_root.get(); up = up->parent) {
            NodeStat other;
            if (statPath(up->path, other) && other.device == self.device && other.inode == self.inode) {
                node->loop = true;
                return children;
            }
        }
    }
    DirReader reader(fd.get());
    const char *name = nullptr;
    unsigned char type = 0;
    while (reader.nextRaw(name, type)) {
        bool isLink = type == DT_LNK;
        bool isFolder = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            NodeStat info;
            if (statAt(fd.get(), name, info)) {
                isLink = info.isLink();
                isFolder = info.isFolder();
            }
        }
        if (isLink) {
            NodeStat target;
            isFolder = statFollowAt(fd.get(), name, target) && target.isFolder();
        }
        if (!isFolder)
            continue;
        auto child = std::make_unique<Node>();
        child->path = joinPath(node->path, QByteArray(name));
        child->display = displayName(QByteArray(name));
        child->fold = child->display.toCaseFolded();
        child->isLink = isLink;
        child->parent = node;
        children.push_back(std::move(child));
    }
    std::sort(children.begin(), children.end(), nodeLess);
    return children;
}

namespace {

bool nodeLess(const std::unique_ptr<FolderTreeModel::Node> &a, const std::unique_ptr<FolderTreeModel::Node> &b)
{
    const int c = naturalCompare(a->fold, b->fold);
    return c != 0 ? c < 0 : a->path < b->path;
}

} // namespace

void FolderTreeModel::fetch(Node *node)
{
    if (node->fetched)
        return;
    auto children = readChildren(node);
    node->fetched = true;
    if (children.empty()) {
        // The expander goes away: the branch has nothing to show.
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
        return;
    }
    beginInsertRows(indexOf(node), 0, int(children.size()) - 1);
    node->children = std::move(children);
    endInsertRows();
}

// Keeps the nodes still present (with their read branches), removes the vanished ones and
// inserts the new ones in order.
void FolderTreeModel::merge(Node *parent, std::vector<std::unique_ptr<Node>> fresh)
{
    const QModelIndex parentIndex = indexOf(parent);
    QSet<QByteArray> freshPaths;
    for (const auto &n : fresh)
        freshPaths.insert(n->path);
    for (int i = int(parent->children.size()) - 1; i >= 0; --i) {
        if (freshPaths.contains(parent->children[size_t(i)]->path))
            continue;
        beginRemoveRows(parentIndex, i, i);
        parent->children.erase(parent->children.begin() + i);
        endRemoveRows();
    }
    QSet<QByteArray> kept;
    for (const auto &n : parent->children)
        kept.insert(n->path);
    for (auto &n : fresh) {
        if (kept.contains(n->path))
            continue;
        n->parent = parent;
        const auto pos = std::lower_bound(parent->children.begin(), parent->children.end(), n, nodeLess);
        const int row = int(pos - parent->children.begin());
        beginInsertRows(parentIndex, row, row);
        parent->children.insert(parent->children.begin() + row, std::move(n));
        endInsertRows();
    }
}

void FolderTreeModel::refreshNode(Node *node)
{
    if (!node->fetched)
        return;
    if (node != m_root.get())
        merge(node, readChildren(node));
    for (const auto &child : node->children)
        refreshNode(child.get());
}

void FolderTreeModel::refreshAll()
{
    merge(m_root.get(), readVolumes());
    refreshNode(m_root.get());
}

void FolderTreeModel::refreshPath(const QByteArray &path)
{
    const QModelIndex index = indexForPath(path);
    Node *node = index.isValid() ? nodeOf(index) : nullptr;
    if (node && node->fetched)
        merge(node, readChildren(node));
}

QModelIndex FolderTreeModel::indexForPath(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return {};
    Node *best = nullptr;
    for (const auto &volume : m_root->children) {
        const QByteArray &mp = volume->path;
        const bool covers = mp == "/" || path == mp || path.startsWith(mp + '/');
        if (covers && (!best || mp.size() > best->path.size()))
            best = volume.get();
    }
    if (!best)
        return {};
    Node *node = best;
    const QByteArray rest = best->path == "/" ? path.mid(1) : path.mid(best->path.size() + 1);
    for (const QByteArray &part : rest.split('/')) {
        if (part.isEmpty())
            continue;
        fetch(node);
        Node *next = node->child(part);
        if (!next)
            return {};
        node = next;
    }
    return indexOf(node);
}

QByteArray FolderTreeModel::nativePath(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->path : QByteArray();
}

QString FolderTreeModel::path(const QModelIndex &index) const
{
    return displayName(nativePath(index));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    Node *p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    return node->fetched ? !node->children.empty() : true;
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    return !nodeOf(parent)->fetched;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    fetch(nodeOf(parent));
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->display;
    case Qt::DecorationRole:
        return node->isVolume ? m_driveIcon : (node->isLink ? m_linkIcon : m_folderIcon);
    case Qt::ToolTipRole:
        return displayName(node->path);
    case NativePathRole:
        return node->path;
    case PathRole:
        return displayName(node->path);
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid() && !nodeOf(index)->isVolume)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    Node *node = nodeOf(index);
    if (node->isVolume || value.toString() == node->display)
        return false;
    const QByteArray folder = node->parent->path;
    const QByteArray oldName = node->path.mid(node->path.lastIndexOf('/') + 1);
    const QByteArray newName = rv::platform::nativePath(value.toString());
    const QString error = renameItem(folder, oldName, newName);
    if (!error.isEmpty()) {
        emit renameFailed(error);
        return false;
    }
    // The branch below keeps its place: read it again under the new name.
    Node *parent = node->parent;
    merge(parent, readChildren(parent));
    return true;
}
