/*
 * Reads and writes the explorer's start snapshot through SettingsKey, with every group of accesses
 * inside settingsGuard. A store makes three guarded passes in a fixed order: first the run folder
 * and the selection list, then the open folders, then the scroll positions. A load reads the
 * "Cliche" values in one pass. It then reads the names under the two list keys only when the
 * stored mode asks for them. checkStartMode runs on its own and may rewrite the stored mode to 0.
 */
#include "Snapshot.h"

#include "SettingsKey.h"

namespace {

const QString kCliche = QStringLiteral("Cliche");
const QString kOpenFolders = QStringLiteral("DossiersOuverts");
const QString kSelected = QStringLiteral("FilesSelected");
const QString kMode = QStringLiteral("RadioGroupCliche.ItemIndex");
const QString kRunFolder = QStringLiteral("RunDossier");
const QString kTopItem = QStringLiteral("TopItem");
const QString kTopItemFile = QStringLiteral("TopItemFile");
// The system root stands for the start folder when the tree had none selected.
const QString kSystemRoot = QStringLiteral("/");

// Tells an absent value from a stored zero, so load can give nullopt for a scroll position that
// was never written.
std::optional<int> readOptional(const SettingsKey &key, const QString &name)
{
    if (!key.valueExists(name))
        return std::nullopt;
    return key.readInteger(name);
}

// Opens read-only without creating the key, so a missing key, or a guard that fails, gives an
// empty list. Only the names are used, because both list keys keep their data in the value names.
QStringList valueNamesOf(const QString &keyName)
{
    QStringList names;
    settingsGuard([&names, &keyName] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(keyName, false))
            names = key.valueNames();
    });
    return names;
}

// The rows named in "FilesSelected", in the order of their names sorted as texts.
QList<int> selectedRows(QStringList names)
{
    // Sorting is by text, not by number: the names "2" and "10" give the rows [10, 2].
    names.sort();
    QList<int> rows;
    for (const QString &name : std::as_const(names)) {
        bool isNumber = false;
        const int row = name.toInt(&isNumber);
        if (isNumber)
            rows.append(row);
    }
    return rows;
}

// "RunDossier", and the two lists when a folder was selected: they describe that folder.
void storeFolderAndSelection(const SnapshotToStore &snapshot)
{
    settingsGuard([&snapshot] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kCliche, true))
            return;
        // With no folder selected, only "/" is written, and the pass ends before the two list keys
        // are touched.
        if (snapshot.runFolder.isEmpty()) {
            key.writeString(kRunFolder, kSystemRoot);
            return;
        }
        key.writeString(kRunFolder, snapshot.runFolder);
        key.closeKey();
        // Each list key is deleted whole, so no row or folder name from an earlier close stays
        // mixed with the new ones.
        for (const QString &name : {kSelected, kOpenFolders}) {
            if (key.keyExists(name))
                key.deleteKey(name);
        }
        if (!key.openKey(kSelected, true))
            return;
        // The row number becomes the value name and the path becomes its value; load reads back
        // only the names.
        for (const SnapshotItem &item : snapshot.selected)
            key.writeString(QString::number(item.row), item.path);
    });
}

void storeOpenFolders(const QStringList &folders)
{
    settingsGuard([&folders] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kOpenFolders, true))
            return;
        // Each folder is stored as a value name set to true, which keeps them in the order given.
        for (const QString &folder : folders)
            key.writeBool(folder, true);
    });
}

void storeScrollPositions(const SnapshotToStore &snapshot)
{
    settingsGuard([&snapshot] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kCliche, true))
            return;
        // When the list is empty, TopItem is written and then deleted again, so both scroll values
        // end up absent.
        key.writeInteger(kTopItem, snapshot.topItem);
        if (snapshot.listEmpty) {
            key.deleteValue(kTopItemFile);
            key.deleteValue(kTopItem);
        } else if (snapshot.topItemFile) {
            key.writeInteger(kTopItemFile, *snapshot.topItemFile);
        } else {
            key.deleteValue(kTopItemFile);
        }
    });
}

} // namespace

namespace Snapshot {

// Opens for writing and creates "Cliche" when it is missing, so that the reset mode can be
// written.
bool checkStartMode()
{
    bool toSystemRoot = false;
    settingsGuard([&toSystemRoot] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kCliche, true) || !key.valueExists(kMode))
            return;
        const int mode = key.readInteger(kMode);
        // A mode of -1 or 0 resets, and so does a mode of 2 with no RunDossier. A mode of 2 with a
        // RunDossier, or a mode of -2, leaves the store as it is and gives false.
        if (mode == -1 || mode == 0 || (mode > 0 && !key.valueExists(kRunFolder))) {
            key.writeInteger(kMode, 0);
            toSystemRoot = true;
        }
    });
    return toSystemRoot;
}

SnapshotToRestore load()
{
    SnapshotToRestore snapshot;
    settingsGuard([&snapshot] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kCliche, false))
            return;
        if (key.valueExists(kRunFolder))
            snapshot.runFolder = key.readString(kRunFolder).trimmed();
        // An absent mode reads as -1, the same as a stored -1.
        snapshot.mode = readOptional(key, kMode).value_or(-1);
        snapshot.topItem = readOptional(key, kTopItem);
        snapshot.topItemFile = readOptional(key, kTopItemFile);
    });
    // Any mode above 0 brings back the open folders, but only mode 2 brings back the selected
    // rows.
    if (snapshot.mode > 0)
        snapshot.openFolders = valueNamesOf(kOpenFolders);
    if (snapshot.mode == 2)
        snapshot.selectedRows = selectedRows(valueNamesOf(kSelected));
    return snapshot;
}

void store(const SnapshotToStore &snapshot)
{
    // These run as three separate guarded passes, so a failure in one still lets the later ones
    // write.
    storeFolderAndSelection(snapshot);
    storeOpenFolders(snapshot.openFolders);
    storeScrollPositions(snapshot);
}

} // namespace Snapshot
