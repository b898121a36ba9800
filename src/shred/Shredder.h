#pragma once
// The shredding engine: overwrites files pass after pass with the data of one of six methods,
// hides their names under a lookalike, a very long and a one-letter name, empties them, sets
// their dates to 1 January 1980 and deletes them; folders are walked so that every file in
// them is shredded before the folders are renamed and removed, deepest first. The free-space
// wipe of a volume lives here too (OverwriteDriveFreeSpace).
//
// GUI-free and blind to threads: the caller runs it on a worker thread, reads progress from
// the callback (called on that thread, once per pass start and once per written block) and
// stops it through the cancel flag. Randomness (the program's linear congruential generator)
// and the clock are members that tests set, so the bytes on disk can be predicted.
//
// Safety rules the walk holds to:
// - symbolic links are removed, never followed; pipes, sockets and device nodes are removed
//   without ever being opened;
// - every file of a tree is overwritten, hidden folders included, the owner's write
//   permission added first;
// - no rename ever replaces an existing entry;
// - everything is reached through folder descriptors, so names are bytes and a tree deeper
//   than the system's path limit is shredded too.
// - nothing mounted inside a tree (another filesystem, a bind mount) is entered or changed;
// - a file whose passes failed is never deleted: its data would stay on the disk unseen.
// What could not be shredded, and why, is listed in failures().
#include "FileAt.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

enum TShredMethod : int { smZero, smPseudorandom, smRCMP, smUSDOD_E, smUSDOD_ECE, smGutmann };

// Outcome of the overwrite of one file or of a wipe.
enum TShredOutcome : qint8 { soDone = 1, soFailed = -1, soUserCancel = -2 };

// The method's title in progress captions ("Gutmann (35 pass)").
QString ShredMethodTitle(TShredMethod method);
// The pass count of the method; -1 in the table means 'intPasses'.
int ShredMethodPasses(TShredMethod method, int intPasses);

// The runtime's linear congruential generator: seed = seed * 134775813 + 1 (mod 2^32); a draw
// of n is the upper 32 bits of seed * n.
class ShredRandom
{
public:
    explicit ShredRandom(quint32 seed = 0) : m_seed(seed) {}
    // A seed from the high-resolution clock, as the program takes at start.
    static quint32 clockSeed();
    quint32 seed() const { return m_seed; }
    void setSeed(quint32 seed) { m_seed = seed; }
    quint32 draw(quint32 n)
    {
        m_seed = m_seed * 134775813u + 1u;
        return quint32((quint64(m_seed) * n) >> 32);
    }

private:
    quint32 m_seed;
};

struct ShredProgress
{
    QString caption;       // "Destruction (<method> passe p/N) <file>", French, for callers without texts
    // What the caption says, for a window that words it in the program's language: a file's
    // pass (pass > 0) or the free-space fill of the volume mounted at 'target'.
    int pass = 0;
    int passes = 0;
    QString target;
    qint64 minimum = 0;
    qint64 maximum = 0;    // the rounded size of the file (bytes)
    qint64 position = 0;
    bool newFile = false;  // the first report of a file
};

// Something the engine left as it was, and why; the commands turn the kind into a text of the
// language file.
struct ShredFailure
{
    enum Kind : qint8 {
        NotOverwritten,   // a file whose passes failed: kept under its own name
        NotRemoved,       // overwritten (or a link, a pipe...), but its removal failed
        NotRead,          // a folder that could not be opened or listed: its content is intact
        MountRoot,        // another filesystem or a bind mount inside a tree: never entered
        NotEmpty,         // a folder kept because something below it was kept
        PartlyShredded,   // a tree whose shred was cancelled: what is left of it is intact
        Untouched,        // an item a cancel left as it was
        WipeNoVolume,     // the wipe found no volume for the path
        WipeNoPlace,      // the wipe could not make its work folder
        WipeBusy,         // another wipe of the same volume is running
        WipeWrite         // a write of the wipe failed for another reason than a full volume
    };
    QString path;
    Kind kind = NotRemoved;
    QString detail;   // the system's reason ("Permission denied"), when there is one
    QString leftAt;   // where the item now lies, when a rename moved it before the failure
};

// The file whose passes a cancel stopped (empty path: none was).
struct ShredStop
{
    QString path;
    int pass = 0;        // the pass that was stopped, from 1
    int passes = 0;
    int percent = 0;     // how far that pass had gone
    bool removed = false;
    bool isEmpty() const { return path.isEmpty(); }
};

class TShredder
{
public:
    // Blocks per write by default: 8 MiB writes with the default block. On an ext4 volume over
    // a direct-I/O loop device, writes of 4 to 32 MiB ran alike, each well ahead of 1 MiB ones.
    static constexpr int kBlocksPerWrite = 8;

    TShredder();

    TShredMethod IntMethod = smPseudorandom;
    int IntPasses = 1;
    int IntFileBufferSize = 0x100000;
    int IntFreeSpcFileSize = 0x3200000;
    bool IntFreeSpcSmartFileSize = true;
    int IntFreeSpcFileCreationBlkSize = 0x100000;
    TShredOutcome FLastIntShredResult = soDone;

    // Shreds one file, link or folder tree. A missing item is left alone without a word.
    void DestroyFileOrDir(const QString &itemname, bool silent = false);
    void DestroyFileOrDir(const QByteArray &itemname, bool silent = false);

    // Overwrites the data of one regular file with every pass of the method, in whole blocks
    // of the volume (the slack after its end too; a sparse file's holes are left alone).
    // Then, unless leaveFile: a file whose passes all ran is renamed, emptied and deleted; one
    // whose passes failed stays under its own name and is reported; one whose passes a cancel
    // stopped is deleted and named in stoppedFile(), or left as it was when not a byte of it
    // had been written.
    TShredOutcome OverwriteFilePasses(const QString &filename, bool silent, bool leaveFile);
    // Gives 'path' a lookalike, a long and a one-letter name, empties it (a folder: its
    // entries, the same way) and removes it. Reports nothing; false when something is left.
    bool RenameAndRemove(const QString &path);
    void ShredFolderTree(const QString &folder, bool silent);
    // Fills 'size' bytes at 'block' with the data of pass 'pass' (from 1).
    void PassData(int pass, char *block, qint64 size);
    // Whether that data comes from the pseudorandom generator (else it is a fixed pattern).
    bool passDrawsRandom(int pass) const;
    // A name as long as 'name' (bytes) of random capitals keeping its last point; empty when
    // five drawn names in a row exist in 'folder'.
    QByteArray RandomLookalikeName(int folder, const QByteArray &name);

    // Wipes the free space of the volume holding 'path': filler files in a work folder
    // "~STUfree<n>.tmp" at the volume's root (in 'path' itself when the root cannot be
    // written and 'path' is on the same volume), each overwritten with the method's passes,
    // then all removed. Filler folders left by an interrupted wipe there are removed first.
    // The volume is filled until it is full; with the right to it (root), the part kept for
    // the administrator too, else wipeReservedLeft() tells its size. Refused (soFailed) while
    // another wipe of the volume runs. A failed outcome leaves its reason in failures().
    TShredOutcome OverwriteDriveFreeSpace(const QString &path, bool silent = false);

    // Progress, cancel and what tests watch.
    void setProgressCallback(std::function<void(const ShredProgress &)> callback)
    {
        m_progress = std::move(callback);
    }
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }
    bool isCancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    // Called after each pass is on the disk, the file still open, with its full path.
    void setPassHook(std::function<void(const QString &path, int pass)> hook)
    {
        m_passHook = std::move(hook);
    }
    ShredRandom &random() { return m_random; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The decimal separator of the RCMP stamp: the user's locale's by default.
    void setDecimalSeparator(QChar separator) { m_decimal = separator; }
    // Direct I/O (page cache bypassed) where the filesystem allows it; on by default.
    void setDirectIO(bool on) { m_directIO = on; }
    // How many copies of the block one write carries, at least one: a device behind direct I/O
    // is kept busy only by large requests. Progress and cancel are looked at between writes,
    // so tests that stop a pass at a given block ask for one.
    void setBlocksPerWrite(int blocks) { m_blocksPerWrite = qMax(1, blocks); }

    // What was left as it was, in the order met; the wipe's reason for a failed outcome too.
    const QList<ShredFailure> &failures() const { return m_failures; }
    // The file whose passes a cancel stopped, and what became of it.
    const ShredStop &stoppedFile() const { return m_stop; }
    qint64 bytesWritten() const { return m_bytesWritten; }
    int filesOverwritten() const { return m_filesOverwritten; }
    int fillerFiles() const { return m_fillerFiles; }
    // The work folder of the last wipe (full path), for messages and tests.
    QString lastWipeFolder() const { return m_wipeFolder; }
    // The free bytes of the volume when the last wipe's filling ended (-1: it did not end).
    qint64 wipeFreeLeft() const { return m_freeLeft; }
    // The part of them kept for the administrator, which this process could not write: its
    // old data is still there.
    qint64 wipeReservedLeft() const { return m_reservedLeft; }

private:
    using Fd = rv::platform::Fd;
    struct PassState
    {
        TShredOutcome outcome = soDone;
        int pass = 0;           // the pass that ended the passes (the last one when all ran)
        int percent = 0;        // how far it went, for a stopped pass
        bool wroteAny = false;  // whether a stopped file had any byte overwritten
    };
    struct FillerState
    {
        TShredOutcome outcome = soDone;
        qint64 written = 0;
        bool full = false;      // the volume took no more
    };

    class TreeShredder;
    TShredOutcome overwriteAt(int dir, const QByteArray &dirPath, const QByteArray &name,
                              bool silent, bool leaveFile);
    // The byte ranges the passes cover: the file's data, in whole blocks of 'cluster' bytes.
    QList<QPair<qint64, qint64>> rangesToOverwrite(const Fd &fd, qint64 cluster) const;
    PassState writePasses(const Fd &fd, bool direct, const QByteArray &path, qint64 cluster,
                          bool silent);
    // With 'emptyFolder', a folder's entries are renamed and removed first (none of them is
    // overwritten); without, a folder that is not empty stays and is reported.
    bool renameAndRemoveAt(int dir, const QByteArray &dirPath, QByteArray name, bool emptyFolder);
    void destroyAt(int dir, const QByteArray &dirPath, const QByteArray &name, bool silent);
    // Shreds an entry that is no folder: a file is overwritten, anything else only removed.
    void destroyEntry(int dir, const QByteArray &dirPath, const QByteArray &name,
                      rv::platform::NodeKind kind, bool silent);
    // Walks the folder 'name' of 'dir' at any depth, with a bounded number of open folders.
    void shredTree(int dir, const QByteArray &dirPath, const QByteArray &name, bool silent);
    // Renames and removes the folder 'name' of 'parent' when it is empty; else reports it.
    bool removeFolderIfEmpty(int parent, const QByteArray &parentPath, const QByteArray &name);

    bool chooseWipePlace(const QString &path, const Fd &root, const QByteArray &rootPath,
                         Fd &place, QByteArray &placePath);
    TShredOutcome fillFreeSpace(const Fd &work, const QByteArray &workPath,
                                ShredProgress &progress, bool silent);
    FillerState createFillerFile(const Fd &dir, const QByteArray &name, qint64 size,
                                 const char *zeros, qint64 blockSize);
    // Removes the fillers, then the work folder; false (and reported) when something stays.
    bool removeWorkFolder(const Fd &place, const QByteArray &placePath, const QByteArray &name);
    void removeLeftoverWipeFolders(const Fd &dir, const QByteArray &dirPath);
    TShredOutcome wipeFailed(const QString &where, ShredFailure::Kind kind, const QString &detail);

    // The overwrite block of 'size' bytes, aligned for direct I/O, kept from file to file.
    char *passBlock(qint64 size);
    QByteArray longName(const QByteArray &dirPath, qint64 nameMax) const;
    void report(const ShredProgress &progress) const;
    void addFailure(const QByteArray &path, ShredFailure::Kind kind,
                    const QString &detail = QString(), const QString &leftAt = QString());

    ShredRandom m_random;
    std::function<QDateTime()> m_clock;
    QChar m_decimal;
    bool m_directIO = true;
    int m_blocksPerWrite = kBlocksPerWrite;
    const std::atomic<bool> *m_cancel = nullptr;
    std::function<void(const ShredProgress &)> m_progress;
    std::function<void(const QString &, int)> m_passHook;
    struct FreeDeleter
    {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, FreeDeleter> m_block;
    qint64 m_blockSize = 0;
    QList<ShredFailure> m_failures;
    ShredStop m_stop;
    QString m_writeError;   // the reason of the last failed open or write
    qint64 m_bytesWritten = 0;
    int m_filesOverwritten = 0;
    int m_fillerFiles = 0;
    QString m_wipeFolder;
    qint64 m_freeLeft = -1;
    qint64 m_reservedLeft = 0;
};

