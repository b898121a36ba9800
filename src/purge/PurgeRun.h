#pragma once
// The purge engine: empties the checked folders and the trash, or only lists what would go.
// GUI-free (QtCore and the platform layer): the window formats the lines and the totals.
//
// A purged folder keeps its own entry; everything below it goes, walked with the program's one
// tree walk, so that:
//  - a link met in a folder is removed as a link, never followed;
//  - a folder that is the root of another mount (another filesystem or a bind mount) is never
//    entered, only listed as skipped;
//  - every removal is relative to the descriptor of the folder being walked, so an entry swapped
//    for a link after the listing is removed as the link it has become;
//  - a tree of any depth is walked with a bounded number of open descriptors.
// Folders whose name begins with a point (".git", ".cache") are left alone with what they hold.
// A checked entry that is the system root or the home folder itself is refused as a whole.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// One line of the object list.
struct PurgeLine
{
    enum Kind : std::uint8_t {
        File,          // anything that is not a folder: regular file, link, socket, ...
        Folder,        // a subfolder of a purged folder
        MountSkipped,  // a subfolder that is the root of another mount: left alone
        Refused,       // a checked entry that is "/" or the home folder: left alone
        Trash,         // the trash as a whole; 'size' is its total
    };
    enum Outcome : std::uint8_t {
        Listed,        // preview: what would go
        Deleted,       // purge: removed
        Failed,        // purge: could not be removed (or, for a folder, not read); 'error' says why
    };
    QByteArray path;   // the entry's full path (bytes), empty for the trash
    qint64 size = 0;   // files: lstat size; trash: its total
    Kind kind = File;
    Outcome outcome = Listed;
    int error = 0;     // errno of a failure
};

// One checked entry of the purge window.
struct PurgeEntry
{
    QString folder;        // the folder to empty, as the user's list holds it
    bool isTrash = false;  // the trash entry ('folder' is then unused)
};

// What a run found and did. The files total and the volume totals count every file met,
// whether or not its removal succeeded.
struct PurgeTotals
{
    qint64 files = 0;                 // files met in the checked folders
    qint64 filesTotal = 0;            // their bytes
    qint64 deleted = 0;               // files removed in this run (purge only)
    qint64 skipped = 0;               // entries left alone: dot-folders, mount roots, refused entries
    qint64 failed = 0;                // lines that ended in a failure
    qint64 binTotal = 0;              // bytes in the trash
    bool binEmptyFailed = false;      // purge: some trash entry could not be removed
    QMap<QString, qint64> volumeTotals; // mount point → bytes of the files met there, in mount-point order

    // More than one volume has a total above 0.
    bool plural() const;
};

// The run's mode: a preview lists only; a purge removes.
enum class PurgeMode : std::uint8_t { Preview, Purge };

// One run over the checked entries. Not thread-safe; create one per run on the thread that runs
// it. The sink is called on that thread with the lines in the order they happen (a subfolder's
// line after its content), one batch at a time: at the end of a folder when a short while has
// passed since the last batch, when a batch grows large, and at the end of every entry.
class TPurgeRun
{
public:
    using LineSink = std::function<void(const QList<PurgeLine> &batch)>;

    // 'trashFolders' are the trash folders the trash entry measures and empties (all of this
    // user's by default: rv::platform::trashFolders()). 'cancel' (may be null) is checked
    // between entries; a cancelled run returns what it has.
    TPurgeRun(PurgeMode mode, LineSink sink, QList<QByteArray> trashFolders,
              const std::atomic<bool> *cancel = nullptr);

    // Runs every entry in order: PurgeRecycleBin for the trash entry, PurgeFolder otherwise.
    // Returns the totals of this run.
    PurgeTotals RunPurge(const QList<PurgeEntry> &entries);

    // Lists or removes the content of 'folder' (a path; a final link is followed, as it is the
    // folder the user chose). A folder that cannot be opened adds no line; "/" and the home
    // folder add one Refused line.
    void PurgeFolder(const QString &folder);
    // Measures the trash and, in purge mode, empties it; adds one Trash line (in preview only
    // when the trash is not empty).
    void PurgeRecycleBin();
    // Adds a file's size to the files total and to the total of the volume mounted at
    // 'mountPoint'.
    void CountFile(const QString &mountPoint, qint64 size);

    const PurgeTotals &totals() const { return m_totals; }
    PurgeMode mode() const { return m_mode; }
    bool isCancelled() const;

    // Used by the walk: queues a line, sends the batch when it is due.
    void addLine(PurgeLine line);
    void flush(bool folderEnd);
    PurgeTotals &totalsRef() { return m_totals; }

private:
    PurgeMode m_mode;
    LineSink m_sink;
    QList<QByteArray> m_trashFolders;
    const std::atomic<bool> *m_cancel;
    PurgeTotals m_totals;
    QList<PurgeLine> m_pending;
    qint64 m_lastFlushMs = 0;
};

// Whether the folder 'path' (links followed) is the system root or the home folder itself:
// entries the purge refuses to empty.
bool isRefusedPurgeRoot(const QByteArray &path);
