#pragma once
// The simple rename: a pattern with one "$" standing for a running number, turned into a plan
// (old name → new name for each selected item, clashes marked) and then carried out. GUI-free:
// QtCore and the platform layer only; every function may run on any thread.
//
// A rename never replaces an existing item: the plan marks the names that are taken at the
// moment their item would be renamed (an item renamed earlier in the run frees its old name),
// and the run itself renames with no-replace, so that an item appearing meanwhile is kept too.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What the pattern and the start number say.
struct RenamePattern
{
    QString prefix;             // the text before the "$"
    QString suffix;             // the text after it; unused in keep-extension mode
    bool keepExtension = false; // the pattern ends in ".*": each item keeps its extension
    qint64 start = 0;           // the first number
    int width = 0;              // numbers have at least this many digits, zero-padded
};

enum class PatternFault {
    None,
    Dollar,         // the pattern does not hold exactly one "$"
    EmptyNumber,    // no start number
    NumberTooLarge, // the start number does not fit a 32-bit signed integer
};

// Reads the pattern and the start number (digits only: the window's field accepts nothing
// else; its length is the width of the numbers). 'out' is set only when the result is None.
PatternFault parseRenamePattern(const QString &pattern, const QString &startNumber, RenamePattern &out);

// The new name of the item numbered start + 'index', whose current name is 'oldName': prefix,
// number, then its own extension in lower case (keep-extension mode) or the suffix. Only the
// part after the last "/" of that text is kept: the item stays in its folder.
QByteArray renamedName(const RenamePattern &pattern, qint64 index, const QByteArray &oldName);

struct RenameStep
{
    QByteArray folder;   // the item's folder, native bytes
    QByteArray oldName;
    QByteArray newName;
    QString problem;     // why this rename will fail (name taken, invalid name); empty if none
};

// The plan for the items at 'paths' (full native paths, in the order they are numbered).
// Reads the folders (lstat) to mark the names that will be taken.
QList<RenameStep> planRenames(const RenamePattern &pattern, const QList<QByteArray> &paths);

// What a run did.
struct RenameReport
{
    QString archiveError;    // the originals archive failed: nothing was renamed
    QStringList failures;    // one text per item that kept its name, in order
    int renamed = 0;
    bool stopped = false;    // 'stop' ended the run before every item was tried
};

// Where a run is: the archive (item i of n, from 1) or the renames (item i of n).
enum class RenamePhase { Archive, Rename };
using RenameProgress = std::function<void(RenamePhase phase, int index, int count)>;

// Stores 'archiveItems' (full native paths; each entry under the item's name alone, a folder
// with what is below it) in a new zip file at 'archivePath' when that is not empty; then, when
// the archive is complete and 'stop' is not set, renames each step in order until 'stop' is
// set. A step that fails is reported and the run goes on with the next one. 'progress' is
// called on the calling thread before each item.
RenameReport runRenames(const QByteArray &archivePath, const QList<QByteArray> &archiveItems,
                        const QList<RenameStep> &steps, const std::atomic<bool> &stop,
                        const RenameProgress &progress = {});

// A name for the originals archive in 'folder' that no item holds yet:
// "_Ravendole-Renommer_originaux_-yyyyMMdd-HHmmss.zip" of the local time 'when', followed
// before ".zip" by "-2", "-3", ... when an archive of that second is already there.
QByteArray renameArchivePath(const QByteArray &folder, const QDateTime &when);
