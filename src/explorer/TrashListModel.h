#pragma once
// The entries of the user's trash as a table: name, original place, deletion date, size.
//
// The trash is read, and entries put back or removed for good, on the background pool: a
// trash at the top of a volume that stopped answering must not hold the window. The model
// never waits for that work; what ends after the model has gone is dropped. Newest deletions
// come first.
#include "Trash.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <memory>

namespace rv::platform {
class ReturnPath;
}

class TrashListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, OriginColumn, DeletedColumn, SizeColumn, ColumnCount };

    explicit TrashListModel(QObject *parent = nullptr);
    ~TrashListModel() override;

    // The trash folders listed: every trash of this user when empty (the default).
    void setTrashFolders(const QList<QByteArray> &folders) { m_folders = folders; }

    // Reads the trash again; loaded() follows.
    void reload();
    bool isLoading() const { return m_loadId != 0; }
    bool isWorking() const { return m_working; }

    const rv::platform::TrashEntry &entry(int row) const { return m_entries.at(row); }
    // The name shown for an entry: the last name of its original path, else its name in the
    // trash.
    static QString entryName(const rv::platform::TrashEntry &entry);

    // Puts the entries of 'rows' back where they were deleted from, or deletes them for good,
    // in the background; finished() with the error of each entry that failed follows, then
    // the trash is read again. False when work is still running (nothing is started then).
    bool restoreRows(const QList<int> &rows);
    bool deleteRows(const QList<int> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void loaded();
    void finished(const QStringList &errors);

private:
    enum class Work { Restore, Remove };
    bool runOnRows(const QList<int> &rows, Work work);

    QList<QByteArray> m_folders;
    QList<rv::platform::TrashEntry> m_entries;
    quint64 m_loadId = 0;       // the read running, 0 when none
    quint64 m_lastLoad = 0;
    bool m_working = false;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    std::shared_ptr<rv::platform::ReturnPath> m_return;
};
