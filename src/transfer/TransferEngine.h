#pragma once
// The paste engine: copies or moves files and folder trees into a target folder, and sends
// items to the trash. GUI-free (QtCore and the platform layer only) and blind to threads: it
// runs on whatever thread calls it, reports progress through a callback on that thread and
// stops at the next block (at most kBlockSize bytes) once 'cancel' becomes true.
//
// Paths are bytes (QFile::encodeName of the user's text, or names read from the disk), so a
// name that is not valid UTF-8 is copied under its real bytes. Trees are walked with directory
// descriptors and the *at calls, so depth is not limited by PATH_MAX.
//
// What a paste does, item by item:
// - an item of the same name in the target is replaced without a question; a folder is merged
//   into a folder of the same name; a file never replaces a folder nor a folder a file (that
//   clash is reported for the item and nothing of either is touched);
// - every file is written beside its place under a temporary name (".rv-<pid>-<n>.part") and
//   renamed into place only once complete, so a failure, a cancel or a crash never leaves a
//   truncated file under a real name, and a file being replaced stays as it was until then;
// - an item placed earlier in the same paste is never replaced by a later one (two sources
//   of one name, or names that differ only in case on a volume that folds case): the later
//   item is reported and its source kept;
// - a copy never descends into a folder the paste created (a bind mount can show the target
//   inside the source): that folder is reported instead;
// - holes of sparse files stay holes;
// - modification and access times and the permission bits are kept (ownership when allowed);
//   a volume that cannot keep them (FAT, many network shares) gives one warning for the
//   paste, never a failed copy; a symbolic link is copied as a link, never followed;
// - a move renames within one mount; otherwise it copies, flushes the copies to the disk
//   (syncfs for a batch of a folder's files), and only then deletes the sources, each only
//   if its size and change time are still those it had before the copy (a file another
//   program was still writing is kept and reported); a source whose copy failed or was
//   cancelled stays;
// - errors (unreadable source, disk full, permission denied) are recorded with the item and
//   the reason, and the other items go on;
// - a copy pasted into the folder of its original is a duplicate under the first free name
//   ("rapport (copie).txt", "rapport (copie 2).txt"…, the word set by setDuplicateWord); a
//   move there would put the item onto itself and is refused;
// - a paste of a folder into one of its own subfolders is refused before anything is
//   touched; folders are compared by identity (device and inode), so a target reached
//   through a link or a bind mount of a subfolder is refused as well.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

enum class TransferOperation : int { Move = 1, Copy = 2, Delete = 3 };

struct TransferError
{
    // The engine's own reasons; other codes are errno values.
    enum Code : int {
        FileInTheWay = -1,
        FolderInTheWay = -2,
        SocketNotCopied = -3,
        PlacedByThisPaste = -4,   // the name is taken by an item this paste placed
        SourceChanged = -5,       // a moved source changed during its copy: it is kept
        FolderOfThisPaste = -6,   // a folder this paste created, met again in the source
    };

    QString item;     // the path, for the user
    QString reason;   // the system's text, or the design text of the engine's own reason
    int code = 0;
};

struct TransferProgress
{
    QString currentItem;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;   // of the whole operation, counted before it starts
    int itemsDone = 0;
    int itemsTotal = 0;      // files, links and folders of every tree
};

struct TransferResult
{
    enum class Refusal { None, OntoItself, IntoOwnSubfolder };

    int items = 0;          // entries completed (files, links, folders)
    qint64 bytes = 0;       // bytes of file content written
    QList<TransferError> errors;
    // Items whose mode, owner or times could not be kept (their content was): how many, and
    // the first of them with its reason. A warning, not a failure.
    int attributesNotKept = 0;
    TransferError firstAttributeWarning;
    bool cancelled = false;
    Refusal refusal = Refusal::None;   // when set, nothing was touched
    QString refusedItem;

    bool succeeded() const { return errors.isEmpty() && !cancelled && refusal == Refusal::None; }
};

class TTransferEngine
{
public:
    static constexpr qint64 kBlockSize = 4 * 1024 * 1024;

    using ProgressFn = std::function<void(const TransferProgress &)>;
    // Moves one item to the trash; returns an empty text on success, else the reason.
    using TrashFn = std::function<QString(const QByteArray &path)>;   // the real bytes of the path

    // 'cancel' must outlive the engine. 'progress' is called on the calling thread, at most
    // once per 'reportInterval' (0: at every block and item), and once more at the end.
    explicit TTransferEngine(const std::atomic<bool> &cancel, ProgressFn progress = {},
                             std::chrono::milliseconds reportInterval = std::chrono::milliseconds(100));
    ~TTransferEngine();
    TTransferEngine(const TTransferEngine &) = delete;
    TTransferEngine &operator=(const TTransferEngine &) = delete;

    // The word of a duplicate's name ("copie" unless set): the program's language.
    void setDuplicateWord(const QByteArray &word) { m_duplicateWord = word; }

    // Copies (Copy) or moves (Move) each source into 'targetFolder'.
    TransferResult paste(TransferOperation operation, const QList<QByteArray> &sources,
                         const QByteArray &targetFolder);

    // Sends each item to the trash through 'trash', in order; stops between items on cancel.
    TransferResult trash(const QList<QByteArray> &items, const TrashFn &trash);

    // The refusal a paste of 'sources' into 'targetFolder' meets, without touching anything;
    // 'item' receives the offending source. A Copy into the folder of its source is no
    // refusal (it makes a duplicate); a Move there is OntoItself.
    static TransferResult::Refusal checkPaste(const QList<QByteArray> &sources,
                                              const QByteArray &targetFolder,
                                              QByteArray *item = nullptr,
                                              TransferOperation operation = TransferOperation::Move);

private:
    class Run;
    const std::atomic<bool> &m_cancel;
    ProgressFn m_progress;
    std::chrono::milliseconds m_reportInterval;
    QByteArray m_duplicateWord = "copie";
};

Q_DECLARE_METATYPE(TransferProgress)
Q_DECLARE_METATYPE(TransferResult)
