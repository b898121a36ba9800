/*
 * Serves the user's trash entries as a four-column table; reading, restoring and deleting run on
 * the background pool, and results are posted back through the ReturnPath made in the constructor.
 * reload tags each read with a rising id, and only the reply whose id still matches m_loadId
 * replaces m_entries, inside a model reset, before emitting loaded. restoreRows and deleteRows
 * share runOnRows, which copies the chosen entries, sets m_working, and handles the entries one by
 * one in the background. It then emits finished with the errors it collected and reads the trash
 * again. data and headerData supply the cell texts plus icon, tooltip and alignment.
 */
#include "TrashListModel.h"

#include "BackgroundPool.h"
#include "DirReader.h"
#include "Formatting.h"
#include "Places.h"

#include <QFileIconProvider>

#include <algorithm>

using namespace rv::platform;

TrashListModel::TrashListModel(QObject *parent)
    : QAbstractTableModel(parent), m_return(ReturnPath::create(this))
{
    // The two icons are taken once here and shared by every row, instead of asking the provider on
    // each data call.
    QFileIconProvider icons;
    m_folderIcon = icons.icon(QFileIconProvider::Folder);
    m_fileIcon = icons.icon(QFileIconProvider::File);
}

TrashListModel::~TrashListModel()
{
    // The return path is closed first, so replies from background work still under way are not
    // delivered to a destroyed model.
    m_return->close();
}

void TrashListModel::reload()
{
    // m_lastLoad only grows, so each read has its own id, and m_loadId holds the id that counts.
    // If reads 1 and 2 overlap, the reply of read 1 sees 2 and is dropped; the reply of read 2
    // applies and sets m_loadId back to 0.
    const quint64 id = ++m_lastLoad;
    m_loadId = id;
    // The folders and id are captured by value, so a later setTrashFolders does not change a read
    // already under way.
    runInBackground([back = m_return, folders = m_folders, id, this] {
        QList<TrashEntry> entries = folders.isEmpty() ? trashEntries() : trashEntries(folders);
        // Newest deletions come first; the sort is stable, so entries with equal dates keep the
        // order trashEntries gave.
        std::stable_sort(entries.begin(), entries.end(), [](const TrashEntry &a, const TrashEntry &b) {
            return a.deletionDate > b.deletionDate;
        });
        back->post([this, id, entries] {
            if (id != m_loadId)
                return;   // a newer read is on its way
            m_loadId = 0;
            beginResetModel();
            m_entries = entries;
            endResetModel();
            emit loaded();
        });
    });
}

bool TrashListModel::restoreRows(const QList<int> &rows)
{
    return runOnRows(rows, Work::Restore);
}

bool TrashListModel::deleteRows(const QList<int> &rows)
{
    return runOnRows(rows, Work::Remove);
}

bool TrashListModel::runOnRows(const QList<int> &rows, Work work)
{
    // Only one job runs at a time: a second request returns false and starts nothing.
    if (m_working)
        return false;
    QList<TrashEntry> chosen;
    for (int row : rows) {
        // Rows out of range are skipped; the entries are copied, so a reset of m_entries during
        // the work does not change what is acted on.
        if (row >= 0 && row < m_entries.size())
            chosen.append(m_entries.at(row));
    }
    m_working = true;
    runInBackground([back = m_return, chosen, work, this] {
        QStringList errors;
        for (const TrashEntry &entry : chosen) {
            // Each entry is tried on its own: an empty string means success, while a failure adds
            // its text and the loop goes on.
            const QString error = work == Work::Restore ? restoreTrashEntry(entry) : removeTrashEntry(entry);
            if (!error.isEmpty())
                errors.append(error);
        }
        back->post([this, errors] {
            // m_working is cleared before finished is emitted, so a slot can start new work; the
            // reload then refreshes the list even if every entry failed.
            m_working = false;
            emit finished(errors);
            reload();
        });
    });
    return true;
}

QString TrashListModel::entryName(const TrashEntry &entry)
{
    // An entry with no recorded original path falls back to its file name in the trash.
    const QByteArray path = entry.originalPath.isEmpty() ? entry.fileName : entry.originalPath;
    return displayName(splitPath(path).name);
}

int TrashListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TrashListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

QString originText(const TrashEntry &entry)
{
    if (entry.originalPath.isEmpty())
        return placesText("StrOrigineInconnue", "(inconnu)");
    return displayName(splitPath(entry.originalPath).parent);
}

} // namespace

QVariant TrashListModel::data(const QModelIndex &index, int role) const
{
    // A row beyond the current list, such as a stale index after a reset, gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrashEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return entryName(entry);
        case OriginColumn:
            return originText(entry);
        case DeletedColumn:
            return entry.deletionDate.isValid() ? entry.deletionDate.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        case SizeColumn:
            // The size is blank for an entry without content; a negative size is clamped to 0
            // before the unsigned conversion, which would otherwise turn -1 into a huge value.
            return entry.hasContent ? FormatSize(quint64(std::max<qint64>(entry.size, 0))) : QString();
        }
        break;
    case Qt::ToolTipRole:
        // Every column shows the same tooltip, the entry's displayPath.
        return entry.displayPath();
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return entry.isFolder ? m_folderIcon : m_fileIcon;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant TrashListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return placesText("ColNom", "Nom");
    case OriginColumn:
        return placesText("ColOrigine", "Emplacement d'origine");
    case DeletedColumn:
        return placesText("ColSupprime", "Supprimé le");
    case SizeColumn:
        return placesText("ColTaille", "Taille");
    }
    return {};
}
