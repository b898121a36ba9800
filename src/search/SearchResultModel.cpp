/*
 * Holds search hits in arrival order and shows them as a five-column table through m_order, a
 * permutation that maps each view row to a hit id. m_hits, m_typeIds and m_nameKeys are indexed by
 * that id and grow together in appendBatch. New batches are appended at the end and, once a sort
 * column is set, merged into the sorted order; sort() rebuilds the whole permutation. Both go
 * through reorder so that selections follow their results. Sizes and dates are read lazily by
 * detailed(), either when shown or before a sort on those columns, and type names come from the
 * MIME database, once per lowered suffix.
 */
#include "SearchResultModel.h"

#include "Formatting.h"

#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <numeric>
#include <cstring>

namespace {

// Case-blind byte order: quick on a million names and stable across runs.
int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// Column captions come from the application texts under FormSearch, with the French defaults when
// a key is empty. The three icons are fetched once here, so data() only hands back stored values.
SearchResultModel::SearchResultModel(QObject *parent) : QAbstractTableModel(parent)
{
    const char *keys[ColumnCount] = {"StrColonneNom", "StrColonneDossier", "StrColonneTaille",
                                     "StrColonneType", "StrColonneModifie"};
    const char *defaults[ColumnCount] = {"Nom", "Chemin du dossier", "Taille", "Type", "Modifié le"};
    for (int c = 0; c < ColumnCount; ++c) {
        const QString text = appText(QStringLiteral("FormSearch"), QLatin1String(keys[c]));
        m_captions[c] = text.isEmpty() ? QString::fromUtf8(defaults[c]) : text;
    }
    QFileIconProvider icons;
    m_folderIcon = icons.icon(QFileIconProvider::Folder);
    m_fileIcon = icons.icon(QFileIconProvider::File);
    // Without a theme icon, links show the plain file icon.
    m_linkIcon = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"), m_fileIcon);
}

// The type table, the suffix cache and the sort column and order are left as they were, so the
// next batches are still merged under the previous sort.
void SearchResultModel::clear()
{
    beginResetModel();
    m_hits.clear();
    m_typeIds.clear();
    m_nameKeys.clear();
    m_order.clear();
    m_merged.clear();
    // The merge buffer can be as large as the whole order, so its memory is released rather than
    // kept for the next search.
    m_merged.shrink_to_fit();
    endResetModel();
}

// Folders and links get keys that begin with "/", which no suffix can (a suffix begins with "."),
// so the three kinds never share an entry.
int SearchResultModel::typeIdOf(const SearchHit &hit)
{
    QByteArray key;
    if (hit.kind == SearchHit::Folder) {
        key = QByteArrayLiteral("/dir");
    } else if (hit.kind == SearchHit::Link) {
        key = QByteArrayLiteral("/link");
    } else {
        // The suffix keeps its dot and is taken only after a dot that is not the first byte.
        // "archive.tar.gz" gives ".gz", while ".profile" and "README" give an empty suffix, which
        // maps to the generic binary type.
        const qsizetype dot = hit.name.lastIndexOf('.');
        const QByteArrayView suffix = dot > 0 ? QByteArrayView(hit.name).sliced(dot) : QByteArrayView();
        // Hits in one folder often share a suffix, so the last one skips the lowering and the hash
        // lookup. The comparison is on raw bytes, so ".TXT" after ".txt" misses here but still
        // finds the same id through the lowered key.
        if (m_lastSuffixType >= 0 && suffix == m_lastSuffix)
            return m_lastSuffixType;
        m_lastSuffix = suffix.toByteArray();
        key = m_lastSuffix.toLower();
        m_lastSuffixType = typeIdOfKey(key);
        return m_lastSuffixType;
    }
    return typeIdOfKey(key);
}

// Ids are positions in m_typeNames. A key seen for the first time gets the next position, and
// clear() keeps the table, so ids stored in m_typeIds stay valid.
int SearchResultModel::typeIdOfKey(const QByteArray &key)
{
    const auto found = m_typeBySuffix.constFind(key);
    if (found != m_typeBySuffix.cend())
        return *found;
    // The MIME database is built once and shared by every model.
    static const QMimeDatabase mimes;
    QString name;
    if (key == "/dir")
        name = mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    else if (key == "/link")
        name = mimes.mimeTypeForName(QStringLiteral("inode/symlink")).comment();
    else if (!key.isEmpty())
        name = mimes.mimeTypeForFile(QStringLiteral("x") + QString::fromUtf8(key), QMimeDatabase::MatchExtension).comment();
    else
        name = mimes.mimeTypeForName(QStringLiteral("application/octet-stream")).comment();
    const int id = int(m_typeNames.size());
    m_typeNames.append(name);
    m_typeBySuffix.insert(key, id);
    return id;
}

// The new hits are first placed as rows at the end of m_order, so the inserted range is
// first..first+count-1. With 10 rows and a batch of 3, that is rows 10 to 12. The sort below then
// moves them as a layout change.
void SearchResultModel::appendBatch(const std::vector<SearchHit> &batch)
{
    if (batch.empty())
        return;
    const int first = int(m_hits.size());
    const int count = int(batch.size());
    beginInsertRows({}, first, first + count - 1);
    for (const SearchHit &hit : batch) {
        m_typeIds.push_back(quint32(typeIdOf(hit)));
        m_nameKeys.push_back(prefixKey(hit.name));
        m_hits.push_back(hit);
        m_order.push_back(int(m_hits.size() - 1));
    }
    endInsertRows();
    // With no sort column, the arrival order is the row order and nothing moves.
    if (m_sortColumn < 0)
        return;
    // less() reads size and modified time straight from m_hits, so the new hits need their details
    // loaded before any comparison.
    if (m_sortColumn == ColSize || m_sortColumn == ColModified) {
        for (size_t id = size_t(first); id < m_hits.size(); ++id)
            detailed(int(id));
    }
    // Keep the sort: sort the new tail, then merge it into the sorted head.
    // Each new row finds its place by binary search in the part of the head not yet copied:
    // a few thousand new rows cost a few thousand searches, not a walk through a million.
    reorder([this, first] {
        const auto cmp = [this](int a, int b) { return less(a, b); };
        std::sort(m_order.begin() + first, m_order.end(), cmp);
        // The member buffer is reused from batch to batch. After the swap it holds the previous
        // order and serves as scratch space next time.
        std::vector<int> &merged = m_merged;
        merged.clear();
        merged.reserve(m_order.size());
        auto head = m_order.cbegin();
        const auto headEnd = m_order.cbegin() + first;
        for (auto item = headEnd; item != m_order.cend(); ++item) {
            // less() breaks ties by id and new ids are larger, so a new hit lands after the head
            // entries with the same key. With head ids [2, 5, 7] and new id 9 equal to 5 in key, 9
            // goes between 5 and 7.
            const auto place = std::upper_bound(head, headEnd, *item, cmp);
            merged.insert(merged.end(), head, place);
            merged.push_back(*item);
            head = place;
        }
        // The rest of the head, which sorts after every new hit, closes the order.
        merged.insert(merged.end(), head, headEnd);
        m_order.swap(merged);
    });
}

// Runs 'change' (a permutation of m_order) as one layout change that keeps the persistent
// indexes (selection, current row) on their results.
void SearchResultModel::reorder(const std::function<void()> &change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are read after layoutAboutToBeChanged, because views store their
    // selection and current index in response to that signal.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> ids;
    ids.reserve(size_t(persistent.size()));
    for (const QModelIndex &index : persistent)
        ids.push_back(m_order[size_t(index.row())]);
    change();
    if (!persistent.isEmpty()) {
        // rowOf inverts the new permutation. m_order [2, 0, 1] gives rowOf[2] = 0, rowOf[0] = 1
        // and rowOf[1] = 2.
        std::vector<int> rowOf(m_hits.size());
        for (size_t row = 0; row < m_order.size(); ++row)
            rowOf[size_t(m_order[row])] = int(row);
        QModelIndexList moved;
        for (qsizetype i = 0; i < persistent.size(); ++i)
            moved.append(index(rowOf[size_t(ids[size_t(i)])], persistent[i].column()));
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Rows are counted from m_order, which holds one entry per hit.
int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    // An index from before a clear() can point past the rows; it gets an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int id = m_order[size_t(index.row())];
    // Only the size and date columns load details, so rows that are only shown by name, folder or
    // type are never read further.
    const SearchHit &h = (index.column() == ColSize || index.column() == ColModified) ? detailed(id) : m_hits[size_t(id)];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case ColName:
            return h.displayName();
        case ColFolder:
            return h.displayFolder();
        case ColSize:
            // Folders have no size and show an empty cell.
            return h.kind == SearchHit::Folder ? QString() : FormatSize(quint64(h.size));
        case ColType:
            // value() gives an empty text for an id outside the table.
            return m_typeNames.value(int(m_typeIds[size_t(id)]));
        case ColModified:
            // The fixed pattern puts the day before the month whatever the locale.
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(h.modified), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    } else if (role == Qt::DecorationRole && index.column() == ColName) {
        // Links get their own icon; all other non-folders get the file icon.
        return h.kind == SearchHit::Folder ? m_folderIcon : h.kind == SearchHit::Link ? m_linkIcon : m_fileIcon;
    } else if (role == Qt::TextAlignmentRole && index.column() == ColSize) {
        // Sizes are right-aligned, so their digits line up.
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The texts come from the constructor or from setHeaderData; other roles and the vertical
    // header use the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SearchResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // Only the horizontal header and EditRole are accepted, matching what headerData shows.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount || role != Qt::EditRole)
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// The details of a hit are read once; hasDetails marks the hits already read.
const SearchHit &SearchResultModel::detailed(int id) const
{
    SearchHit &h = m_hits[size_t(id)];
    if (!h.hasDetails)
        h.readDetails();
    return h;
}

// Returns a strict order for the current sort column and direction. No two distinct ids compare
// equal, so std::sort always gets a total order.
bool SearchResultModel::less(int a, int b) const
{
    const SearchHit &x = m_hits[size_t(a)], &y = m_hits[size_t(b)];
    int c = 0;
    switch (m_sortColumn) {
    case ColName: {
        const quint64 kx = m_nameKeys[size_t(a)], ky = m_nameKeys[size_t(b)];
        // The eight-byte prefix key decides most pairs, and the full names are compared only when
        // the two keys are equal.
        c = kx < ky ? -1 : kx > ky ? 1 : compareBytes(x.name, y.name);
        break;
    }
    case ColFolder:
        c = compareBytes(x.folder, y.folder);
        if (c == 0)
            c = compareBytes(x.name, y.name);
        break;
    case ColSize: {
        // Folders (no size) before every file.
        const qint64 sx = x.kind == SearchHit::Folder ? -1 : x.size, sy = y.kind == SearchHit::Folder ? -1 : y.size;
        c = sx < sy ? -1 : sx > sy ? 1 : 0;
        break;
    }
    case ColType:
        // The comparison is on type names, so different suffixes with the same description sort
        // together.
        c = QString::compare(m_typeNames[int(m_typeIds[size_t(a)])], m_typeNames[int(m_typeIds[size_t(b)])],
                             Qt::CaseInsensitive);
        break;
    case ColModified:
        c = x.modified < y.modified ? -1 : x.modified > y.modified ? 1 : 0;
        break;
    }
    if (c == 0)
        return a < b;   // arrival order breaks ties, so equal keys keep a stable place
    // Descending only inverts a decided comparison; ties stay in arrival order.
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

// The first eight bytes of a name, lowered, as a number that orders like compareBytes.
quint64 SearchResultModel::prefixKey(const QByteArray &bytes)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        unsigned char c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        key = (key << 8) | c;
    }
    return key;
}

// A whole sort compares numbers held side by side first (a rank, a prefix of the text) and
// reads the results themselves only for the rows those leave tied: a million rows scattered
// in memory then sort in a fraction of a second instead of waiting on the memory at every
// comparison.
void SearchResultModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table, such as -1 when the sort indicator is cleared, leaves the order
    // untouched.
    if (column < 0 || column >= ColumnCount)
        return;
    // As in appendBatch, the size and date columns need every hit's details loaded before less()
    // compares them.
    if (column == ColSize || column == ColModified) {
        for (size_t id = 0; id < m_hits.size(); ++id)
            detailed(int(id));
    }
    reorder([this, column, order] {
        // The sort state is set here, so later batches are merged under this column and direction.
        m_sortColumn = column;
        m_sortOrder = order;
        struct Entry
        {
            quint64 major, minor;
            int id;
        };
        std::vector<Entry> entries(m_order.size());
        // Ranks are keyed by the folder's data pointer, so hits that share one folder buffer share
        // one entry. Separate buffers with the same text get the same rank from the loop below.
        QHash<const char *, quint64> folderRank;
        if (column == ColFolder) {
            std::vector<QByteArray> folders;
            for (const SearchHit &h : m_hits) {
                if (!folderRank.contains(h.folder.constData())) {
                    folderRank.insert(h.folder.constData(), 0);
                    folders.push_back(h.folder);
                }
            }
            std::sort(folders.begin(), folders.end(),
                      [](const QByteArray &a, const QByteArray &b) { return compareBytes(a, b) < 0; });
            quint64 rank = 0;
            for (size_t i = 0; i < folders.size(); ++i) {
                // The rank rises only when the text changes, ignoring ASCII case, so "A/B" and
                // "a/b" share a rank.
                if (i > 0 && compareBytes(folders[i - 1], folders[i]) != 0)
                    ++rank;
                folderRank[folders[i].constData()] = rank;
            }
        }
        std::vector<quint64> typeRank(size_t(m_typeNames.size()));
        if (column == ColType) {
            std::vector<int> types(typeRank.size());
            std::iota(types.begin(), types.end(), 0);
            std::sort(types.begin(), types.end(), [this](int a, int b) {
                return QString::compare(m_typeNames[a], m_typeNames[b], Qt::CaseInsensitive) < 0;
            });
            for (size_t i = 0; i < types.size(); ++i) {
                const bool same = i > 0 && QString::compare(m_typeNames[types[i - 1]], m_typeNames[types[i]], Qt::CaseInsensitive) == 0;
                // Type names that are equal, ignoring case, share a rank, even when they come from
                // different suffixes.
                typeRank[size_t(types[i])] = i == 0 ? 0 : typeRank[size_t(types[i - 1])] + (same ? 0 : 1);
            }
        }
        for (size_t row = 0; row < m_order.size(); ++row) {
            const int id = m_order[row];
            const SearchHit &h = m_hits[size_t(id)];
            Entry &e = entries[row];
            e.id = id;
            switch (column) {
            case ColName: e.major = m_nameKeys[size_t(id)]; e.minor = 0; break;
            case ColFolder: e.major = folderRank.value(h.folder.constData()); e.minor = m_nameKeys[size_t(id)]; break;
            // Folders map to 0 and files to their size plus one. A zero-byte file therefore gets 1
            // and still follows every folder, as in less().
            case ColSize: e.major = quint64(h.kind == SearchHit::Folder ? 0 : h.size + 1); e.minor = 0; break;
            // Flipping the sign bit makes signed times order as unsigned numbers. -1 becomes
            // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, so earlier dates stay first.
            case ColModified: e.major = quint64(h.modified) ^ (quint64(1) << 63); e.minor = 0; break;
            default: e.major = typeRank[m_typeIds[size_t(id)]]; e.minor = 0; break;
            }
        }
        const bool ascending = order == Qt::AscendingOrder;
        std::sort(entries.begin(), entries.end(), [this, ascending](const Entry &a, const Entry &b) {
            if (a.major != b.major)
                return ascending ? a.major < b.major : a.major > b.major;
            if (a.minor != b.minor)
                return ascending ? a.minor < b.minor : a.minor > b.minor;
            // Rows that are still tied, such as names with the same eight-byte prefix, fall back
            // to the full comparison in less().
            return less(a.id, b.id);
        });
        // The permutation is written back in place; reorder then moves the persistent indexes from
        // it.
        for (size_t row = 0; row < entries.size(); ++row)
            m_order[row] = entries[row].id;
    });
}
