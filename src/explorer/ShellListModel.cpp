/*
 * Lists one folder as a four-column table whose rows are read off the GUI thread. startLoad runs
 * the read on the background pool; the worker posts its results through m_return, first an
 * optional sorted early batch (appendBatch) and then the whole sorted folder (finishLoad, or
 * failLoad when the folder cannot be opened). Each read takes a new m_generation number, and a
 * result whose number is no longer current is dropped. mergeFinal brings the final rows in while
 * keeping persistent indexes, and sort reorders rows in place. A rename through setData runs on
 * the pool too and reports back the same way.
 */
#include "ShellListModel.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "ErrorReasons.h"
#include "FolderScan.h"
#include "Formatting.h"
#include "NaturalCompare.h"
#include "RenameItem.h"
#include "ShellTexts.h"
#include "UserDirs.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStyle>

#include <algorithm>

using namespace rv::platform;

namespace {

// The dot must come after the first character, so ".bashrc" has no extension; "a.tar.gz" gives
// "gz" and "file." gives an empty string.
QString extensionOf(const QString &display)
{
    const qsizetype dot = display.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? display.mid(dot + 1).toLower() : QString();
}

// The trash folders are not shown: the home trash in $XDG_DATA_HOME and the trashes at the
// top of a volume.
struct TrashFilter
{
    bool atMountTop = false;
    bool inDataHome = false;
    // Trash in the data home matches only the exact name; at a volume top, ".Trash" and any
    // ".Trash-…" name are hidden, but ".Trashcan" is not, because the seventh character must be
    // the end or a dash.
    bool hides(const char *name) const
    {
        if (inDataHome && qstrcmp(name, "Trash") == 0)
            return true;
        return atMountTop && qstrncmp(name, ".Trash", 6) == 0
               && (name[6] == 0 || name[6] == '-');
    }
};

TrashFilter trashFilterFor(int dirfd, const QByteArray &folder)
{
    TrashFilter filter;
    filter.atMountTop = isVolumeTop(dirfd);
    NodeStat self, data;
    // The folder is the data home when "." and the data home path stat as the same node, so
    // another path that reaches it also counts. If either stat fails, nothing named Trash is
    // hidden.
    filter.inDataHome = statAt(dirfd, ".", self) && statPath(nativePath(dataHome()), data)
                        && data.sameNode(self);
    Q_UNUSED(folder);
    return filter;
}

// Returns false when the entry cannot be stat'ed, and the caller then skips it. A link counts as a
// folder only if its target stats as one, so a broken link or a link to a file shows as a file.
// Folders always get size 0.
bool makeItem(int dirfd, const char *name, ShellItem &item)
{
    NodeStat info;
    if (!statAt(dirfd, name, info))
        return false;
    item.name = QByteArray(name);
    item.display = displayName(item.name);
    item.fold = item.display.toCaseFolded();
    item.mode = info.mode;
    item.mtimeNs = info.mtimeNs();
    item.isLink = info.isLink();
    item.isFolder = info.isFolder();
    if (item.isLink) {
        NodeStat target;
        item.isFolder = statFollowAt(dirfd, name, target) && target.isFolder();
    }
    item.size = item.isFolder ? 0 : info.size;
    return true;
}

} // namespace

ShellListModel::ShellListModel(QObject *parent)
    : QAbstractTableModel(parent), m_return(ReturnPath::create(this))
{
}

ShellListModel::~ShellListModel()
{
    // Raising the flag makes a running read stop at its next entry. Closing the return path makes
    // any result it still posts get dropped, so no lambda touches this model after it is gone.
    if (m_cancel)
        m_cancel->store(true);
    m_return->close();
}

QString ShellListModel::folder() const
{
    return displayName(m_folder);
}

void ShellListModel::setFolder(const QString &path)
{
    setFolderNative(nativePath(path));
}

void ShellListModel::setFolderNative(const QByteArray &path)
{
    beginResetModel();
    m_folder = path;
    m_items.clear();
    endResetModel();
    // An empty path also cancels the read and bumps the generation, so a batch or result already
    // on its way is ignored and the list stays empty.
    if (path.isEmpty()) {
        if (m_cancel)
            m_cancel->store(true);
        ++m_generation;
        m_loading = false;
        return;
    }
    startLoad(false);
}

void ShellListModel::refresh()
{
    // Only a non-empty folder is read again. The rows are kept and merged by name.
    if (!m_folder.isEmpty())
        startLoad(true);
}

void ShellListModel::setShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    refresh();
}

void ShellListModel::startLoad(bool keepRows)
{
    // Each read gets its own flag. The old read keeps its own shared pointer, so raising it here
    // stops only that read.
    if (m_cancel)
        m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_generation;
    m_loading = true;
    const QByteArray folder = m_folder;
    const int sortColumn = m_sortColumn;
    const Qt::SortOrder order = m_sortOrder;
    // A refresh (keepRows) hands over no early batch. The rows already shown stay until the merge,
    // and -1 fails the firstBatch > 0 test below.
    const int firstBatch = keepRows ? -1 : m_firstBatch;
    const bool showHidden = m_showHidden;
    // The texts of a failure, read here: the worker has no access to the language file.
    const QString unreadable = shellText("StrDossierIllisible", "Impossible d'ouvrir le dossier « %1 » : %2.");
    // Everything the worker needs is copied here by value. The worker reads no member of the
    // model; it uses 'this' only inside the lambdas it posts back, which run on the GUI thread.
    const ErrorReasons reasons = ErrorReasons::current();
    auto cancel = m_cancel;
    // The previous read, if any, sees its cancel flag and ends at its next entry; one stuck
    // on a mount that does not answer ends whenever the mount does, its result dropped.
    runInBackground([this, back = m_return, folder, generation, sortColumn, order, firstBatch, showHidden, unreadable, reasons, cancel] {
        Fd fd(openDir(folder));
        if (!fd.isValid()) {
            // errno is read right after openDir fails, before anything else on this thread can
            // change it.
            const QString message = unreadable.arg(displayName(folder), reasons.text(errno));
            back->post([this, generation, message] { failLoad(generation, message); });
            return;
        }
        const TrashFilter trash = trashFilterFor(fd.get(), folder);
        Items items;
        items.reserve(256);
        size_t handedOver = 0;
        DirReader reader(fd.get());
        const char *name = nullptr;
        NodeKind type = NodeKind::Unknown;
        while (reader.nextRaw(name, type)) {
            // A relaxed load is enough: the flag is only a hint to stop early, and the result is
            // also checked against the generation on the GUI thread.
            if (cancel->load(std::memory_order_relaxed))
                return;
            if (trash.hides(name) || (!showHidden && name[0] == '.'))
                continue;
            ShellItem item;
            if (!makeItem(fd.get(), name, item))
                continue;
            // seq is the reading position among the kept entries. mergeFinal uses it to match the
            // early batch to the final list without comparing names.
            item.seq = quint32(items.size());
            items.push_back(std::move(item));
            // The batch is sent once, when exactly firstBatch entries have been kept; handedOver
            // stops a second send. For example, with firstBatch 100 and 250 kept entries, the
            // first 100 read are sorted and shown, then all 250 arrive sorted. A folder with fewer
            // entries than firstBatch sends no batch at all.
            if (firstBatch > 0 && handedOver == 0 && items.size() == size_t(firstBatch)) {
                // The batch is a sorted copy, so 'items' stays in reading order until the final
                // sort.
                Items batch(items.begin(), items.end());
                std::sort(batch.begin(), batch.end(), [sortColumn, order](const ShellItem &a, const ShellItem &b) {
                    return lessThan(a, b, sortColumn, order);
                });
                handedOver = batch.size();
                back->post([this, generation, batch = std::move(batch)]() mutable {
                    appendBatch(generation, std::move(batch));
                });
            }
        }
        std::sort(items.begin(), items.end(), [sortColumn, order](const ShellItem &a, const ShellItem &b) {
            return lessThan(a, b, sortColumn, order);
        });
        // This checks again after the sort, which can take a while on a large folder, so a read
        // cancelled meanwhile posts nothing.
        if (cancel->load())
            return;
        back->post([this, generation, items = std::move(items)]() mutable {
            finishLoad(generation, std::move(items));
        });
    });
}

void ShellListModel::appendBatch(quint64 generation, Items batch)
{
    // An empty batch would make an invalid insert range (first, first - 1).
    if (generation != m_generation || batch.empty())
        return;
    const int first = int(m_items.size());
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    m_items.insert(m_items.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    endInsertRows();
    // This marks the rows as coming from this load, so finishLoad can ask mergeFinal to match them
    // by seq.
    m_rowsGeneration = generation;
    emit firstRowsReady();
}

void ShellListModel::finishLoad(quint64 generation, Items items)
{
    if (generation != m_generation)
        return;
    // When no early batch came (a small folder, or a refresh of an empty list), firstRowsReady is
    // emitted here instead.
    const bool first = m_items.empty();
    mergeFinal(std::move(items), m_rowsGeneration == generation);
    m_rowsGeneration = generation;
    m_loading = false;
    if (first)
        emit firstRowsReady();
    emit populated();
}

void ShellListModel::failLoad(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    m_loading = false;
    // The reset runs only when there are rows, so a failing empty folder sends no needless reset
    // to the views.
    if (!m_items.empty()) {
        beginResetModel();
        m_items.clear();
        endResetModel();
    }
    emit loadFailed(message);
    emit populated();
}

// Brings the rows to 'items' (already sorted): rows that vanished are removed, new ones are
// appended, then one layout change puts everything in order and carries the persistent
// indexes (selection, current item) along by name.
void ShellListModel::mergeFinal(Items items, bool sameLoad)
{
    // With no rows shown, there is nothing to keep, so the whole result is inserted at once.
    if (m_items.empty()) {
        if (items.empty())
            return;
        beginInsertRows({}, 0, int(items.size()) - 1);
        m_items = std::move(items);
        endInsertRows();
        return;
    }
    // newRowOfOld[i] is the row in 'items' that old row i will take, or -1 when that row is gone.
    std::vector<int> newRowOfOld(m_items.size(), -1);
    std::vector<int> added;
    if (sameLoad) {
        // The rows are the first batch of this very load: match them by reading order,
        // which needs no hashing of 100,000 names on the GUI thread.
        std::vector<int> rowOfSeq(items.size(), -1);
        // A seq outside the result's size is skipped, so a stale seq cannot index past the end of
        // rowOfSeq.
        for (size_t j = 0; j < items.size(); ++j)
            if (items[j].seq < rowOfSeq.size())
                rowOfSeq[items[j].seq] = int(j);
        std::vector<char> shown(items.size(), 0);
        for (size_t i = 0; i < m_items.size(); ++i) {
            const quint32 seq = m_items[i].seq;
            // A matching seq alone is not enough; the name must be the same too.
            if (seq < rowOfSeq.size() && rowOfSeq[seq] >= 0 && items[size_t(rowOfSeq[seq])].name == m_items[i].name) {
                newRowOfOld[i] = rowOfSeq[seq];
                shown[size_t(rowOfSeq[seq])] = 1;
            }
        }
        for (size_t j = 0; j < items.size(); ++j)
            if (!shown[j])
                added.push_back(int(j));
    } else {
        // In a refresh, the rows come from an earlier read, so their seq numbers mean nothing
        // here. Matching is done by the real name bytes instead.
        QHash<QByteArray, int> current;
        current.reserve(qsizetype(m_items.size()));
        for (size_t i = 0; i < m_items.size(); ++i)
            current.insert(m_items[i].name, int(i));
        for (size_t j = 0; j < items.size(); ++j) {
            const auto it = current.constFind(items[j].name);
            if (it == current.cend())
                added.push_back(int(j));
            else
                newRowOfOld[size_t(*it)] = int(j);
        }
    }
    // Many scattered removals would cost one vector shift each: start afresh instead.
    int ranges = 0;
    // This counts runs of vanished rows. For the pattern kept, gone, gone, kept, gone there are 2
    // runs.
    for (size_t i = 0; i < newRowOfOld.size(); ++i)
        if (newRowOfOld[i] < 0 && (i == 0 || newRowOfOld[i - 1] >= 0))
            ++ranges;
    // Past 64 runs, a reset replaces everything. The selection and current item are then lost.
    if (ranges > 64) {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        return;
    }
    // Runs are removed from the back, so the indexes of runs still to come do not move. Each run
    // is one removal, and newRowOfOld is shrunk in step so it stays aligned with m_items.
    for (int i = int(newRowOfOld.size()) - 1; i >= 0;) {
        if (newRowOfOld[size_t(i)] >= 0) {
            --i;
            continue;
        }
        int start = i;
        while (start > 0 && newRowOfOld[size_t(start - 1)] < 0)
            --start;
        beginRemoveRows({}, start, i);
        m_items.erase(m_items.begin() + start, m_items.begin() + i + 1);
        newRowOfOld.erase(newRowOfOld.begin() + start, newRowOfOld.begin() + i + 1);
        endRemoveRows();
        i = start - 1;
    }
    // The new rows are lent to the list (moved, not copied: after a first batch they are
    // nearly the whole folder) until the layout change below takes 'items' whole.
    const int firstAdded = int(m_items.size());
    if (!added.empty()) {
        // The new rows are put at the end, in the order of 'added', and newRowOfOld gives each of
        // them its row in 'items' (j).
        beginInsertRows({}, firstAdded, firstAdded + int(added.size()) - 1);
        for (int j : added) {
            m_items.push_back(std::move(items[size_t(j)]));
            newRowOfOld.push_back(j);
        }
        endInsertRows();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The appended rows are moved back into their places in 'items' after layoutAboutToBeChanged,
    // so no view reads a moved-from row after the change is announced. m_items keeps them as empty
    // shells until the swap below.
    for (size_t k = 0; k < added.size(); ++k)
        items[size_t(added[k])] = std::move(m_items[size_t(firstAdded) + k]);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOfOld[size_t(index.row())], index.column()));
    m_items = std::move(items);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ShellListModel::lessThan(const ShellItem &a, const ShellItem &b, int column, Qt::SortOrder order)
{
    // Folders come first before the order is applied, so they stay on top in descending order too.
    // Descending order swaps the arguments, so the tie-break by name is reversed as well.
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    return order == Qt::AscendingOrder ? lessInColumn(a, b, column) : lessInColumn(b, a, column);
}

bool ShellListModel::lessInColumn(const ShellItem &a, const ShellItem &b, int column)
{
    int c = 0;
    switch (column) {
    case SizeColumn:
        c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
        break;
    case TypeColumn:
        // lessThan has already made sure both items are folders or both are files. Folders
        // therefore skip the extension test and fall back to the name.
        if (!a.isFolder)
            c = extensionOf(a.fold).compare(extensionOf(b.fold));
        break;
    case ModifiedColumn:
        c = a.mtimeNs < b.mtimeNs ? -1 : (a.mtimeNs > b.mtimeNs ? 1 : 0);
        break;
    default:
        break;
    }
    if (c == 0)
        c = naturalCompare(a.fold, b.fold);
    // When the natural compare ties, the raw bytes decide. Distinct names thus never compare
    // equal, and the order of the list is fixed.
    if (c == 0)
        return a.name < b.name;
    return c < 0;
}

void ShellListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Asking for the same column and order again does nothing.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_loading) {
        // refresh keeps the rows but sends no early batch, so the rows stay in the old order until
        // the new read finishes.
        refresh();   // the running read sorts in the old order: read again in the new one
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order0(m_items.size());
    for (size_t i = 0; i < order0.size(); ++i)
        order0[i] = int(i);
    const Items &items = m_items;
    const auto cmp = [&](int x, int y) { return lessThan(items[size_t(x)], items[size_t(y)], column, order); };
    // The sort is done on indexes, so no item is moved until the order is known. For example,
    // order0 [2,0,1] gives newRow[2]=0, newRow[0]=1 and newRow[1]=2, which is the map used for the
    // persistent indexes.
    std::sort(order0.begin(), order0.end(), cmp);
    std::vector<int> newRow(m_items.size());
    Items sorted;
    sorted.reserve(m_items.size());
    for (size_t i = 0; i < order0.size(); ++i) {
        newRow[size_t(order0[i])] = int(i);
        sorted.push_back(std::move(m_items[size_t(order0[i])]));
    }
    m_items = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &index : before)
        after.append(this->index(newRow[size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ShellListModel::filePath(int row) const
{
    return displayName(nativeFilePath(row));
}

QByteArray ShellListModel::nativeFilePath(int row) const
{
    return joinPath(m_folder, m_items[size_t(row)].name);
}

int ShellListModel::rowOfName(const QByteArray &name) const
{
    // This is a linear scan over all rows, and the first row with the name wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].name == name)
            return int(i);
    return -1;
}

QString ShellListModel::renameRow(int row, const QByteArray &newName)
{
    // The range check covers calls with a stale row. The rename itself then runs on this thread
    // and may block on a slow mount.
    if (row < 0 || row >= rowCount())
        return shellText("StrElementIntrouvable", "Élément introuvable");
    const QString error = renameItem(m_folder, m_items[size_t(row)].name, newName);
    if (error.isEmpty())
        showRenamed(row, newName);
    return error;
}

void ShellListModel::showRenamed(int row, const QByteArray &newName)
{
    ShellItem &item = m_items[size_t(row)];
    item.name = newName;
    item.display = displayName(newName);
    item.fold = item.display.toCaseFolded();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ShellListModel::renameInBackground(const QByteArray &oldName, const QByteArray &newName)
{
    // The folder and generation are taken now, so the reply can tell whether the same folder is
    // still shown and whether a read has started since.
    runInBackground([this, back = m_return, folder = m_folder, generation = m_generation, oldName, newName] {
        const QString error = renameItem(folder, oldName, newName);
        back->post([this, folder, generation, oldName, newName, error] {
            if (!error.isEmpty()) {
                // A failure is reported even when another folder is shown by now.
                emit renameFailed(error);
                return;
            }
            if (folder != m_folder)
                return;   // another folder is shown by now
            // The row is found again by its old name, because rows may have moved or been reloaded
            // while the rename ran.
            if (const int row = rowOfName(oldName); row >= 0)
                showRenamed(row, newName);
            // A read begun meanwhile may have listed the folder before the rename.
            if (generation != m_generation)
                refresh();
        });
    });
}

int ShellListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int ShellListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ShellListModel::suffixKey(const ShellItem &item) const
{
    return item.isFolder ? QStringLiteral("/") : extensionOf(item.display);
}

QString ShellListModel::typeText(const ShellItem &item) const
{
    if (item.isFolder)
        return shellText("StrDossierFichiers", "Dossier de fichiers");
    const QString key = suffixKey(item);
    // Results are cached per key (an extension, or empty for no extension), so the MIME database
    // is asked only once for each key.
    auto it = m_types.find(key);
    if (it == m_types.end()) {
        static const QMimeDatabase db;
        // A made-up name "x.<ext>" with MatchExtension asks the database by extension only; no
        // file is opened.
        const QMimeType mime = key.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                             : db.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
        TypeInfo info;
        // An unknown or missing extension gets a generic text, such as "Fichier PDF" built from
        // the uppercased key, instead of the database's default comment.
        if (key.isEmpty() || mime.isDefault())
            info.text = key.isEmpty() ? shellText("StrFichier", "Fichier")
                                      : shellText("StrFichierExt", "Fichier %1").arg(key.toUpper());
        else
            info.text = mime.comment();
        info.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (info.icon.isNull())
            info.icon = QFileIconProvider().icon(QFileIconProvider::File);
        it = m_types.insert(key, info);
    }
    return it->text;
}

QIcon ShellListModel::icon(const ShellItem &item) const
{
    if (item.isFolder) {
        // Made when first shown: a model that is only read (no view) needs no icons at all.
        if (m_folderIcon.isNull())
            m_folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
        return m_folderIcon;
    }
    // typeText is called for its side effect: it fills the cache entry that is read on the next
    // line.
    typeText(item);
    return m_types.value(suffixKey(item)).icon;
}

QVariant ShellListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ShellItem &item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return item.display;
        case SizeColumn:
            return item.isFolder ? QString() : FormatSize(quint64(item.size));
        case TypeColumn:
            return typeText(item);
        case ModifiedColumn:
            // The time is stored in nanoseconds; it is divided down to milliseconds for QDateTime
            // and shown in local time.
            return QDateTime::fromMSecsSinceEpoch(item.mtimeNs / 1000000)
                .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        break;
    case Qt::EditRole:
        return index.column() == NameColumn ? QVariant(item.display) : QVariant();
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(icon(item)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case PathRole:
        return filePath(index.row());
    case NativePathRole:
        return nativeFilePath(index.row());
    case IsFolderRole:
        return item.isFolder;
    case SizeRole:
        return item.size;
    default:
        break;
    }
    return {};
}

QVariant ShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const keys[] = {"ColNom", "ColTaille", "ColType", "ColModifie"};
    static const char *const defaults[] = {"Nom", "Taille", "Type", "Modifié le"};
    // The bound keeps section within the four entries of keys and defaults.
    if (section < 0 || section >= ColumnCount)
        return {};
    return shellText(keys[section], defaults[section]);
}

Qt::ItemFlags ShellListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ShellListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn)
        return false;
    // The row is not range-checked here; it relies on a valid index from this model.
    const ShellItem &item = m_items[size_t(index.row())];
    const QString text = value.toString();
    // An unchanged text keeps the real bytes (a name that is not UTF-8 shows altered).
    if (text == item.display)
        return false;
    // On the background pool: a folder on a mount that does not answer must not hold the
    // window. The row shows the new name once the rename is done; renameFailed otherwise.
    renameInBackground(item.name, nativePath(text));
    // true is returned before the rename has run. The row shows the new name only once the
    // background rename reports success.
    return true;
}
