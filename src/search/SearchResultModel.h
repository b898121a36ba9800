#pragma once
// The results of a search as a table: name, folder, size, type, last write.
//
// Rows arrive by batches (one insertion per batch, never one row at a time) and the table
// sorts by any column. Sorting keeps a permutation over the stored results: a batch that
// arrives while a sort is active is sorted on its own and merged in, so a list of a million
// results takes each batch in time proportional to its length plus one linear merge. The
// type of each result (from its extension, cached) is worked out once, when it arrives.
// Size and last write are read from the disk when a row is first shown, or for every row
// before a sort by one of them, unless the walk already read them.
// The results are stored in blocks that never move (a deque), so a million of them arrive
// without copying the earlier ones again; each carries the first bytes of its name as a
// number beside it, so that sorting by name rarely reads the names themselves.
// GUI thread only; batches arrive there from the runner.
#include "FileSearch.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <deque>
#include <functional>
#include <vector>

class SearchResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColName, ColFolder, ColSize, ColType, ColModified, ColumnCount };

    explicit SearchResultModel(QObject *parent = nullptr);

    void clear();
    void appendBatch(const std::vector<SearchHit> &batch);

    // The result shown on 'row' (valid rows only).
    const SearchHit &hit(int row) const { return detailed(m_order[size_t(row)]); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool less(int a, int b) const;
    const SearchHit &detailed(int id) const;
    void reorder(const std::function<void()> &change);
    static quint64 prefixKey(const QByteArray &bytes);
    int typeIdOf(const SearchHit &hit);
    int typeIdOfKey(const QByteArray &key);

    mutable std::deque<SearchHit> m_hits;   // in arrival order; details filled in when shown
    std::vector<quint32> m_typeIds;         // parallel to m_hits
    std::vector<quint64> m_nameKeys;        // parallel to m_hits: prefixKey of the name
    std::vector<int> m_order;               // row -> index in m_hits
    std::vector<int> m_merged;              // scratch of the merge of a batch, kept between batches
    QByteArray m_lastSuffix;                // the type of the last file that arrived: runs of
    int m_lastSuffixType = -1;              // one extension cost no lookup
    QStringList m_typeNames;
    QHash<QByteArray, int> m_typeBySuffix;
    QString m_captions[ColumnCount];
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QIcon m_folderIcon, m_fileIcon, m_linkIcon;
};
