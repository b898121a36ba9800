#pragma once
// The entries of one folder as a table: name, size, type, modification.
//
// Loading strategy. A folder is read on a worker thread by the platform's directory reader
// (names as bytes, one fstatat each). The first rows are handed over as soon as a few dozen
// are read, so they show at once; the worker then reads the rest, sorts the whole folder in
// the current order and hands it over in one piece. On the GUI thread the final hand-over
// only moves vectors and remaps the few persistent indexes (selection, current item), so a
// folder of 100,000 files never holds the GUI thread for long. A refresh reads the folder the
// same way and merges the result: items still there keep their selection. The model lives on
// the GUI thread and never waits for a read: a new folder or the model's end cancels the
// running one, and a read stuck on a mount that does not answer ends on its own whenever the
// mount does, its rows dropped.
//
// Folders come first whatever the sort column. Names sort case-insensitively with numbers
// by value ("file2" before "file10"). The type column sorts by extension, which groups the
// same types. Type texts and icons come from the MIME database by file name only (no file is
// opened) and are cached per extension, so painting never stalls on the disk.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>

#include <atomic>
#include <memory>
#include <vector>

namespace rv::platform {
class ReturnPath;
}

struct ShellItem
{
    QByteArray name;      // the real bytes
    QString display;      // as shown: invalid UTF-8 as U+FFFD
    QString fold;         // case-folded display text, the sort key
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint32 mode = 0;
    bool isFolder = false;   // a folder, or a link to one
    bool isLink = false;
    quint32 seq = 0;         // position in the reading order of its load
};

class ShellListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
    enum Role {
        PathRole = Qt::UserRole + 1,   // QString full path
        NativePathRole,                // QByteArray full path, the real bytes
        IsFolderRole,                  // bool
        SizeRole,                      // qint64 bytes (0 for folders)
    };

    explicit ShellListModel(QObject *parent = nullptr);
    ~ShellListModel() override;   // cancels a running read without waiting for it

    // Shows the folder 'path' (read in the background). An empty path empties the list.
    void setFolder(const QString &path);
    void setFolderNative(const QByteArray &path);
    QString folder() const;
    QByteArray folderNative() const { return m_folder; }

    // Reads the shown folder again and merges the result, keeping what is still there.
    void refresh();
    bool isLoading() const { return m_loading; }
    // Whether names starting with "." are listed (they are by default). A change reads the
    // folder again, keeping the selection of what stays.
    void setShowHidden(bool show);
    bool showHidden() const { return m_showHidden; }
    // The first batch size handed over before the rest; small so the first rows show at once.
    void setFirstBatchSize(int rows) { m_firstBatch = rows; }

    const ShellItem &item(int row) const { return m_items[size_t(row)]; }
    QString filePath(int row) const;
    QByteArray nativeFilePath(int row) const;
    bool isFolder(int row) const { return m_items[size_t(row)].isFolder; }
    // The row of the item named 'name', -1 when absent.
    int rowOfName(const QByteArray &name) const;

    // Renames the item of 'row' without replacing anything, on the calling thread; empty on
    // success, else the error. An edit (setData) renames on the background pool instead.
    QString renameRow(int row, const QByteArray &newName);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The type text and icon of an item as the list shows them.
    QString typeText(const ShellItem &item) const;
    QIcon icon(const ShellItem &item) const;

    // Orders items as the list shows them: folders first in either order, then by the column,
    // then by name.
    static bool lessThan(const ShellItem &a, const ShellItem &b, int column, Qt::SortOrder order);

signals:
    // The first rows of a new folder are in.
    void firstRowsReady();
    // The folder is fully listed and sorted.
    void populated();
    // The folder could not be read; the list is empty.
    void loadFailed(const QString &message);
    // A rename through setData failed (it runs in the background: this comes later).
    void renameFailed(const QString &message);

private:
    using Items = std::vector<ShellItem>;
    void startLoad(bool keepRows);
    void renameInBackground(const QByteArray &oldName, const QByteArray &newName);
    void showRenamed(int row, const QByteArray &newName);
    void appendBatch(quint64 generation, Items batch);
    void finishLoad(quint64 generation, Items items);
    void failLoad(quint64 generation, const QString &message);
    void mergeFinal(Items items, bool sameLoad);
    static bool lessInColumn(const ShellItem &a, const ShellItem &b, int column);
    QString suffixKey(const ShellItem &item) const;

    QByteArray m_folder;
    Items m_items;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_firstBatch = 100;
    bool m_showHidden = true;
    bool m_loading = false;
    quint64 m_generation = 0;
    quint64 m_rowsGeneration = 0;   // the load the current rows came from
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // The reads post their rows through it; closed when the model goes, so that a read
    // still running (or stuck on a dead mount) drops them instead.
    std::shared_ptr<rv::platform::ReturnPath> m_return;

    struct TypeInfo
    {
        QString text;
        QIcon icon;
    };
    mutable QHash<QString, TypeInfo> m_types;   // per lowercase extension
    mutable QIcon m_folderIcon;   // made on first use
};
