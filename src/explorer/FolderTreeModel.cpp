#include "FolderTreeModel.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "NaturalCompare.h"
#include "RenameItem.h"
#include "Volumes.h"

#include <QFileIconProvider>

#include <algorithm>
#include <utility>

using namespace rv::platform;

namespace {

using Identity = std::pair<quint64, quint64>;   // device, inode

QByteArray lastName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool sortsBefore(const QString &foldA, const QByteArray &nameA, const QString &foldB, const QByteArray &nameB)
{
    const int c = naturalCompare(foldA, foldB);
    return c != 0 ? c < 0 : nameA < nameB;
}

} // namespace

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
    bool hasIdentity = false;    // the folder was opened: 'identity' is what it leads to
    Identity identity;
    quint64 readId = 0;          // the read of this branch that is running, 0 when none
    bool readAgain = false;      // asked to read again while a read ran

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
        const QByteArray wanted = joinPath(path, name);
        for (const auto &c : children)
            if (c->path == wanted)
                return c.get();
        return nullptr;
    }
    static bool less(const std::unique_ptr<Node> &a, const std::unique_ptr<Node> &b)
    {
        return sortsBefore(a->fold, a->path, b->fold, b->path);
    }
};

// What a background read of one branch brings back. Built on the reading thread, handed to
// the model's thread whole.
struct FolderTreeModel::BranchRead
{
    struct Child
    {
        QByteArray name;
        QString display;
        QString fold;
        bool isLink = false;
    };
    bool opened = false;
    bool loop = false;        // the folder is one of its own ancestors
    Identity identity;
    std::vector<Child> children;   // folders and links to folders, in the tree's order
};

namespace {

// Reads the subfolders of 'path'. 'ancestors' are the identities of the folders above it in
// the tree: meeting one of them again means a link led back up, and the branch stays empty.
// Runs on a background thread; touches nothing but its arguments.
void readBranch(const QByteArray &path, const std::vector<Identity> &ancestors, FolderTreeModel::BranchRead &read)
{
    Fd fd(openDir(path));
    if (!fd.isValid())
        return;
    read.opened = true;
    NodeStat self;
    if (statOf(fd.get(), self)) {
        read.identity = {self.device, self.inode};
        if (std::find(ancestors.begin(), ancestors.end(), read.identity) != ancestors.end()) {
            read.loop = true;
            return;
        }
    }
    DirReader reader(fd.get());
    const char *name = nullptr;
    NodeKind type = NodeKind::Unknown;
    while (reader.nextRaw(name, type)) {
        if (type == NodeKind::Unknown) {
            NodeStat info;
            type = statAt(fd.get(), name, info) ? info.kind : NodeKind::Other;
        }
        const bool isLink = type == NodeKind::Link;
        NodeStat target;
        const bool isFolder = isLink ? statFollowAt(fd.get(), name, target) && target.isFolder()
                                     : type == NodeKind::Folder;
        if (!isFolder)
            continue;
        FolderTreeModel::BranchRead::Child child;
        child.name = QByteArray(name);
        child.display = displayName(child.name);
        child.fold = child.display.toCaseFolded();
        child.isLink = isLink;
        read.children.push_back(std::move(child));
    }
    std::sort(read.children.begin(), read.children.end(), [](const auto &a, const auto &b) {
        return sortsBefore(a.fold, a.name, b.fold, b.name);
    });
}

} // namespace

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()), m_return(ReturnPath::create(this))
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

FolderTreeModel::~FolderTreeModel()
{
    m_return->close();
}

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

void FolderTreeModel::startRead(Node *node)
{
    if (node->readId != 0) {
        node->readAgain = true;   // what changed after the running read began is read next
        return;
    }
    const quint64 id = ++m_lastRead;
    node->readId = id;
    m_reads.insert(id, node);
    std::vector<Identity> ancestors;
    for (Node *up = node->parent; up && up != m_root.get(); up = up->parent)
        if (up->hasIdentity)
            ancestors.push_back(up->identity);
    runInBackground([this, back = m_return, path = node->path, ancestors, id] {
        auto read = std::make_shared<BranchRead>();
        readBranch(path, ancestors, *read);
        back->post([this, id, read] { readDone(id, read); });
    });
}

void FolderTreeModel::readDone(quint64 readId, const std::shared_ptr<BranchRead> &read)
{
    Node *node = m_reads.take(readId);
    if (!node)
        return;   // the branch left the tree meanwhile
    node->readId = 0;
    emit branchAboutToChange();
    apply(node, *read);
    emit branchChanged();
    if (std::exchange(node->readAgain, false))
        startRead(node);
    advanceReach();
}

void FolderTreeModel::apply(Node *node, const BranchRead &read)
{
    node->hasIdentity = read.opened;
    node->identity = read.identity;
    node->loop = node->loop || read.loop;
    std::vector<std::unique_ptr<Node>> fresh;
    for (const BranchRead::Child &c : read.children) {
        auto child = std::make_unique<Node>();
        child->path = joinPath(node->path, c.name);
        child->display = c.display;
        child->fold = c.fold;
        child->isLink = c.isLink;
        child->parent = node;
        fresh.push_back(std::move(child));
    }
    if (node->fetched) {
        merge(node, std::move(fresh));
        return;
    }
    node->fetched = true;
    if (fresh.empty()) {
        // The expander goes away: the branch has nothing to show.
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
        return;
    }
    beginInsertRows(indexOf(node), 0, int(fresh.size()) - 1);
    node->children = std::move(fresh);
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
        forgetReads(parent->children[size_t(i)].get());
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
        const auto pos = std::lower_bound(parent->children.begin(), parent->children.end(), n, Node::less);
        const int row = int(pos - parent->children.begin());
        beginInsertRows(parentIndex, row, row);
        parent->children.insert(parent->children.begin() + row, std::move(n));
        endInsertRows();
    }
}

void FolderTreeModel::forgetReads(Node *node)
{
    if (node->readId != 0)
        m_reads.remove(node->readId);
    for (const auto &child : node->children)
        forgetReads(child.get());
}

void FolderTreeModel::refreshNode(Node *node)
{
    if (!node->fetched)
        return;
    if (node != m_root.get())
        startRead(node);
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
    Node *node = findNode(path);
    if (node && node->fetched)
        startRead(node);
}

FolderTreeModel::Node *FolderTreeModel::volumeFor(const QByteArray &path) const
{
    if (!path.startsWith('/'))
        return nullptr;
    Node *best = nullptr;
    for (const auto &volume : m_root->children) {
        const QByteArray &mp = volume->path;
        const bool covers = mp == "/" || path == mp || path.startsWith(mp + '/');
        if (covers && (!best || mp.size() > best->path.size()))
            best = volume.get();
    }
    return best;
}

namespace {

// The names below 'volume' on the way to 'path'.
QByteArrayList partsBelow(const QByteArray &volume, const QByteArray &path)
{
    const QByteArray rest = volume == "/" ? path.mid(1) : path.mid(volume.size() + 1);
    QByteArrayList parts = rest.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

} // namespace

FolderTreeModel::Node *FolderTreeModel::findNode(const QByteArray &path) const
{
    Node *node = volumeFor(path);
    if (!node)
        return nullptr;
    for (const QByteArray &part : partsBelow(node->path, path)) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

QModelIndex FolderTreeModel::indexForPath(const QByteArray &path) const
{
    return indexOf(findNode(path));
}

QModelIndex FolderTreeModel::reachPath(const QByteArray &path)
{
    m_reaching = path;
    Node *node = volumeFor(path);
    if (!node) {
        m_reaching.clear();
        return {};
    }
    for (const QByteArray &part : partsBelow(node->path, path)) {
        if (!node->fetched) {
            if (node->readId == 0)
                startRead(node);
            return {};   // on its way: pathReached() follows
        }
        Node *next = node->child(part);
        if (!next) {
            if (node->readId != 0)
                return {};   // being read again: the folder may come with that read
            node = nullptr;
            break;
        }
        node = next;
    }
    m_reaching.clear();
    return indexOf(node);
}

bool FolderTreeModel::isReaching(const QByteArray &path) const
{
    return !m_reaching.isEmpty() && m_reaching == path;
}

void FolderTreeModel::advanceReach()
{
    if (m_reaching.isEmpty())
        return;
    const QByteArray path = m_reaching;
    const QModelIndex index = reachPath(path);
    if (m_reaching.isEmpty())
        emit pathReached(path, index);
}

QByteArray FolderTreeModel::nativePath(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->path : QByteArray();
}

QString FolderTreeModel::path(const QModelIndex &index) const
{
    return displayName(nativePath(index));
}

bool FolderTreeModel::isReading(const QModelIndex &index) const
{
    return nodeOf(index)->readId != 0;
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
    const Node *node = nodeOf(parent);
    return !node->fetched && node->readId == 0;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        startRead(nodeOf(parent));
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
    case IsLinkRole:
        return node->isLink;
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
    const QByteArray newName = rv::platform::nativePath(value.toString());
    // On the background pool: a folder on a mount that does not answer must not hold the
    // window. The node takes the new name once the rename is done; renameFailed otherwise.
    runInBackground([this, back = m_return, path = node->path, folder = node->parent->path, newName] {
        const QString error = renameItem(folder, lastName(path), newName);
        back->post([this, path, newName, error] {
            if (!error.isEmpty()) {
                emit renameFailed(error);
                return;
            }
            // Found again by its path: the tree may have been read again meanwhile.
            Node *renamed = findNode(path);
            if (!renamed || renamed == m_root.get())
                return;
            renameNode(renamed, newName);
            // A read of the branch running now may have listed it before the rename: the
            // branch is read once more after it.
            if (renamed->parent->readId != 0)
                startRead(renamed->parent);
            emit folderRenamed(indexOf(renamed));
        });
    });
    return true;
}

// The node keeps its place in the model (and so its selection and its read branch) under
// its new name, moved to where the name sorts.
void FolderTreeModel::renameNode(Node *node, const QByteArray &newName)
{
    Node *parent = node->parent;
    const int row = node->row();
    movePaths(node, joinPath(parent->path, newName));
    node->display = displayName(newName);
    node->fold = node->display.toCaseFolded();
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index);
    auto &siblings = parent->children;
    int target = 0;   // the row among the others
    for (size_t i = 0; i < siblings.size(); ++i)
        if (int(i) != row && Node::less(siblings[i], siblings[size_t(row)]))
            ++target;
    if (target == row)
        return;
    // Qt counts the destination in the rows before the move.
    const QModelIndex parentIndex = indexOf(parent);
    beginMoveRows(parentIndex, row, row, parentIndex, target > row ? target + 1 : target);
    std::unique_ptr<Node> moving = std::move(siblings[size_t(row)]);
    siblings.erase(siblings.begin() + row);
    siblings.insert(siblings.begin() + target, std::move(moving));
    endMoveRows();
}

void FolderTreeModel::movePaths(Node *node, const QByteArray &path)
{
    node->path = path;
    for (const auto &child : node->children)
        movePaths(child.get(), joinPath(path, lastName(child->path)));
}
