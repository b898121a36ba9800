#pragma once
// What the explorer keeps of its last state between two runs, in the keys "Cliche",
// "DossiersOuverts" and "FilesSelected": the start mode chosen in the preferences, the shown
// folder, the expanded folders, the selected items and the two scroll positions.
// GUI-free: the window gathers the values at close and replays them at start. Every group of
// reads or writes runs under one settings guard; a failure shows the guard's message and the
// caller goes on with what was read.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SnapshotItem
{
    int row = 0;    // the item's index in the list
    QString path;   // its full path
};

// What a close stores.
struct SnapshotToStore
{
    QString runFolder;             // the tree's selected folder; empty: none (stored as "/")
    int topItem = 0;               // the tree's top visible row
    QStringList openFolders;       // the first node's text, then every expanded folder
    QList<SnapshotItem> selected;  // in list order
    bool listEmpty = true;
    std::optional<int> topItemFile;   // the list's top visible row, with exactly one selected
};

// What a start reads.
struct SnapshotToRestore
{
    int mode = -1;                 // "RadioGroupCliche.ItemIndex"; -1 when absent
    QString runFolder;             // trimmed "RunDossier"; empty when absent
    std::optional<int> topItem;
    std::optional<int> topItemFile;
    QStringList openFolders;       // as stored, in their order
    QList<int> selectedRows;       // the numeric names of "FilesSelected", sorted as texts
};

namespace Snapshot {

// The start-mode check: with a stored mode of -1 or 0, or above 0 while no "RunDossier" is
// stored, writes 0 as the mode and returns true: the window then starts on the system root.
// False when no mode is stored or the last folder is to be restored.
bool checkStartMode();

// Reads everything a restore needs. A "FilesSelected" name that is not a number is skipped
// (the rest is restored): the names are written by the program, a stray one must not cost
// the user the rest of the snapshot.
SnapshotToRestore load();

// Writes the snapshot of a close, in the order a restore expects.
void store(const SnapshotToStore &snapshot);

} // namespace Snapshot
