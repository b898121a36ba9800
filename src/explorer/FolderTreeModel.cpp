#include "FolderTreeModel.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "NaturalCompare.h"
#include "Places.h"
#include "RenameItem.h"
#include "VolumeLabels.h"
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
    bool isPlace = false;        // a place at the top: the home folder, a user folder, the trash
    Place place;
    QString device;              // volumes: the device the mount table names
    QString label;               // volumes: the label of their file system, when known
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
    m_trashIcon = QIcon::fromTheme(QStringLiteral("user-trash"), m_folderIcon);
    m_root->fetched = true;
    m_root->children = readTop();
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
        node->device = v.source;
        node->label = m_labels.value(v.source);
        volumes.push_back(std::move(node));
    }
    return volumes;
}

std::vector<std::unique_ptr<FolderTreeModel::Node>> FolderTreeModel::readTop()
{
    const auto placeNode = [](const Place &place) {
        auto node = std::make_unique<Node>();
        node->path = place.path;
        node->display = displayName(place.path);
        node->isPlace = true;
        node->place = place;
        // The trash has no branch: it is never read.
        node->fetched = place.kind == Place::Trash;
        return node;
    };
    std::vector<std::unique_ptr<Node>> top;
    for (const Place &place : userPlaces())
        top.push_back(placeNode(place));
    std::vector<std::unique_ptr<Node>> volumes = readVolumes();
    // A device that went may come back holding another volume (a stick swapped for
    // another): its label is asked again then.
    QSet<QString> mounted;
    for (const auto &volume : volumes)
        mounted.insert(volume->device);
    m_labels.removeIf([&mounted](const auto &it) { return !mounted.contains(it.key()); });
    QStringList unasked;
    for (size_t i = 1; i < volumes.size(); ++i) {
        if (!m_labels.contains(volumes[i]->device)) {
            m_labels.insert(volumes[i]->device, QString());
            unasked.append(volumes[i]->device);
        }
        top.push_back(std::move(volumes[i]));
    }
    top.push_back(placeNode(trashPlace()));
    if (!volumes.empty())
        top.push_back(std::move(volumes.front()));   // "/" comes first from the volumes
    if (!unasked.isEmpty())
        askLabels(unasked);
    return top;
}

namespace {

QByteArray topKey(const FolderTreeModel::Node &node);

} // namespace

void FolderTreeModel::askLabels(const QStringList &devices)
{
    // blkid reads the device itself: a dying stick must not hold the window.
    runInBackground([back = m_return, devices, this] {
        QHash<QString, QString> labels;
        for (const QString &device : devices)
            labels.insert(device, volumeLabel(device));
        back->post([this, labels] { applyLabels(labels); });
    });
}

void FolderTreeModel::applyLabels(const QHash<QString, QString> &labels)
{
    m_labels.insert(labels);
    for (const auto &node : m_root->children) {
        if (!node->isVolume || !labels.contains(node->device) || node->label == labels.value(node->device))
            continue;
        node->label = labels.value(node->device);
        const QModelIndex index = indexOf(node.get());
        emit dataChanged(index, index);
    }
}

// Keeps the nodes at the top that are still there, with their branches, in the new order; a
// node found out of that order (the order of the volumes changed) is read again.
void FolderTreeModel::mergeTop(std::vector<std::unique_ptr<Node>> fresh)
{
    Node *root = m_root.get();
    QSet<QByteArray> freshKeys;
    for (const auto &n : fresh)
        freshKeys.insert(topKey(*n));
    for (int i = int(root->children.size()) - 1; i >= 0; --i) {
        if (freshKeys.contains(topKey(*root->children[size_t(i)])))
            continue;
        beginRemoveRows({}, i, i);
        forgetReads(root->children[size_t(i)].get());
        root->children.erase(root->children.begin() + i);
        endRemoveRows();
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (i < root->children.size() && topKey(*root->children[i]) == topKey(*fresh[i])) {
            Node *kept = root->children[i].get();
            if (kept->label != fresh[i]->label) {
                kept->label = fresh[i]->label;
                emit dataChanged(indexOf(kept), indexOf(kept));
            }
            continue;
        }
        fresh[i]->parent = root;
        beginInsertRows({}, int(i), int(i));
        root->children.insert(root->children.begin() + qsizetype(i), std::move(fresh[i]));
        endInsertRows();
    }
    if (root->children.size() > fresh.size()) {
        beginRemoveRows({}, int(fresh.size()), int(root->children.size()) - 1);
        for (size_t i = fresh.size(); i < root->children.size(); ++i)
            forgetReads(root->children[i].get());
        root->children.erase(root->children.begin() + qsizetype(fresh.size()), root->children.end());
        endRemoveRows();
    }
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
    if (!node->fetched || (node->isPlace && node->place.kind == Place::Trash))
        return;
    if (node != m_root.get())
        startRead(node);
    for (const auto &child : node->children)
        refreshNode(child.get());
}

void FolderTreeModel::refreshAll()
{
    mergeTop(readTop());
    refreshNode(m_root.get());
}

void FolderTreeModel::refreshPath(const QByteArray &path)
{
    for (Node *node : nodesFor(path)) {
        if (node->fetched)
            startRead(node);
    }
}

FolderTreeModel::Node *FolderTreeModel::volumeFor(const QByteArray &path) const
{
    if (!path.startsWith('/'))
        return nullptr;
    Node *best = nullptr;
    for (const auto &volume : m_root->children) {
        if (!volume->isVolume)
            continue;
        const QByteArray &mp = volume->path;
        const bool covers = mp == "/" || path == mp || path.startsWith(mp + '/');
        if (covers && (!best || mp.size() > best->path.size()))
            best = volume.get();
    }
    return best;
}

namespace {

QByteArray topKey(const FolderTreeModel::Node &node)
{
    return (node.isPlace ? QByteArrayLiteral("p") : QByteArrayLiteral("v")) + node.path;
}

bool holds(const QByteArray &folder, const QByteArray &path)
{
    return folder == "/" || path == folder || path.startsWith(folder + '/');
}

// The names below 'volume' on the way to 'path'.
QByteArrayList partsBelow(const QByteArray &volume, const QByteArray &path)
{
    const QByteArray rest = volume == "/" ? path.mid(1) : path.mid(volume.size() + 1);
    QByteArrayList parts = rest.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

} // namespace

FolderTreeModel::Node *FolderTreeModel::baseFor(const QByteArray &path, const QByteArray &within) const
{
    if (!within.isEmpty() && path.startsWith('/')) {
        for (const auto &top : m_root->children) {
            if (top->isPlace && top->path == within && holds(within, path))
                return top.get();
        }
    }
    // A place itself (the home folder at start) is shown as that place.
    for (const auto &top : m_root->children) {
        if (top->isPlace && top->path == path)
            return top.get();
    }
    return volumeFor(path);
}

namespace {

FolderTreeModel::Node *walkDown(FolderTreeModel::Node *node, const QByteArray &path);

} // namespace

FolderTreeModel::Node *FolderTreeModel::findNode(const QByteArray &path) const
{
    Node *node = volumeFor(path);
    return node ? walkDown(node, path) : nullptr;
}

// The node of 'path' in the volumes' branches, then in every place that holds it.
QList<FolderTreeModel::Node *> FolderTreeModel::nodesFor(const QByteArray &path) const
{
    QList<Node *> nodes;
    if (Node *node = findNode(path))
        nodes.append(node);
    for (const auto &top : m_root->children) {
        if (!top->isPlace || !path.startsWith('/') || !holds(top->path, path))
            continue;
        if (Node *node = walkDown(top.get(), path))
            nodes.append(node);
    }
    return nodes;
}

QByteArray FolderTreeModel::placeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    while (node->parent && node->parent != m_root.get())
        node = node->parent;
    return node->isPlace && node->place.kind != Place::Trash ? node->path : QByteArray();
}

bool FolderTreeModel::isTrash(const QModelIndex &index) const
{
    const Node *node = index.isValid() ? nodeOf(index) : nullptr;
    return node && node->isPlace && node->place.kind == Place::Trash;
}

QModelIndex FolderTreeModel::indexForPath(const QByteArray &path) const
{
    return indexOf(findNode(path));
}

QModelIndex FolderTreeModel::reachPath(const QByteArray &path, const QByteArray &within)
{
    m_reaching = path;
    m_reachingWithin = within;
    Node *node = baseFor(path, within);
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
    const QModelIndex index = reachPath(path, m_reachingWithin);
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
        if (node->isPlace)
            return placeText(node->place);
        if (node->isVolume && !node->label.isEmpty() && node->path != "/")
            return node->label;
        return node->display;
    case Qt::EditRole:
        return node->display;
    case Qt::DecorationRole:
        if (node->isPlace) {
            const QIcon &fallback = node->place.kind == Place::Trash ? m_trashIcon : m_folderIcon;
            return QIcon::fromTheme(QLatin1String(node->place.iconName), fallback);
        }
        return node->isVolume ? m_driveIcon : (node->isLink ? m_linkIcon : m_folderIcon);
    case Qt::ToolTipRole:
        if (node->isPlace && node->place.kind == Place::Trash)
            return placeText(node->place);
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
    if (index.isValid() && !nodeOf(index)->isVolume && !nodeOf(index)->isPlace)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    Node *node = nodeOf(index);
    if (node->isVolume || node->isPlace || value.toString() == node->display)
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
            // Found again by its path: the tree may have been read again meanwhile. The folder
            // may show both in a place and under its volume.
            for (Node *renamed : nodesFor(path)) {
                if (renamed == m_root.get() || renamed->isPlace || renamed->isVolume)
                    continue;
                renameNode(renamed, newName);
                // A read of the branch running now may have listed it before the rename: the
                // branch is read once more after it.
                if (renamed->parent->readId != 0)
                    startRead(renamed->parent);
                emit folderRenamed(indexOf(renamed));
            }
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

namespace {

FolderTreeModel::Node *walkDown(FolderTreeModel::Node *node, const QByteArray &path)
{
    for (const QByteArray &part : partsBelow(node->path, path)) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

} // namespace
