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
// Files that could not be overwritten or removed are listed in failures().
#include "FileAt.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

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
    QString caption;       // "Destruction (<method> passe p/N) <file>"
    qint64 minimum = 0;
    qint64 maximum = 0;    // the rounded size of the file (bytes)
    qint64 position = 0;
    bool newFile = false;  // the first report of a file
};

struct ShredFailure
{
    QString path;
    QString reason;
};

class TShredder
{
public:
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

    // Overwrites one regular file with every pass of the method (its size rounded up to the
    // volume's block size); then, unless leaveFile, renames, empties and deletes it whatever
    // the outcome.
    TShredOutcome OverwriteFilePasses(const QString &filename, bool silent, bool leaveFile);
    // Gives 'path' a lookalike, a long and a one-letter name, empties it (a folder: its
    // entries, the same way) and removes it. Reports nothing; false when something is left.
    bool RenameAndRemove(const QString &path);
    void ShredFolderTree(const QString &folder, bool silent);
    // Fills 'size' bytes at 'block' with the data of pass 'pass' (from 1).
    void PassData(int pass, char *block, qint64 size);
    // A name as long as 'name' (bytes) of random capitals keeping its last point; empty when
    // five drawn names in a row exist in 'folder'.
    QByteArray RandomLookalikeName(const rv::platform::Fd &folder, const QByteArray &name);

    // Wipes the free space of the volume holding 'path': filler files in a work folder
    // "~STUfree<n>.tmp" at the volume's root (in 'path' itself when the root cannot be
    // written and 'path' is on the same volume), each overwritten with the method's passes,
    // then all removed. Filler folders left by an interrupted wipe there are removed first.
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

    const QList<ShredFailure> &failures() const { return m_failures; }
    qint64 bytesWritten() const { return m_bytesWritten; }
    int filesOverwritten() const { return m_filesOverwritten; }
    int fillerFiles() const { return m_fillerFiles; }
    // The work folder of the last wipe (full path), for messages and tests.
    QString lastWipeFolder() const { return m_wipeFolder; }

private:
    using Fd = rv::platform::Fd;
    TShredOutcome overwriteAt(const Fd &dir, const QByteArray &dirPath, const QByteArray &name,
                              bool silent, bool leaveFile);
    bool renameAndRemoveAt(const Fd &dir, const QByteArray &dirPath, QByteArray name);
    void destroyAt(const Fd &dir, const QByteArray &dirPath, const QByteArray &name, bool silent);
    void shredFilesBelow(const Fd &folder, const QByteArray &path, bool silent);
    void removeFoldersBelow(const Fd &parent, const QByteArray &parentPath,
                            const QByteArray &name);
    TShredOutcome createFillerFile(const Fd &dir, const QByteArray &name, qint64 size,
                                   const char *zeros, qint64 blockSize);
    void removeLeftoverWipeFolders(const Fd &dir, const QByteArray &dirPath);
    QByteArray longName(const QByteArray &dirPath, qint64 nameMax) const;
    void report(const ShredProgress &progress) const;
    void addFailure(const QByteArray &path, const QString &reason);

    ShredRandom m_random;
    std::function<QDateTime()> m_clock;
    QChar m_decimal;
    bool m_directIO = true;
    const std::atomic<bool> *m_cancel = nullptr;
    std::function<void(const ShredProgress &)> m_progress;
    std::function<void(const QString &, int)> m_passHook;
    QList<ShredFailure> m_failures;
    qint64 m_bytesWritten = 0;
    int m_filesOverwritten = 0;
    int m_fillerFiles = 0;
    QString m_wipeFolder;
};

// Joins a folder path and a name with one "/".
QByteArray shredJoin(const QByteArray &folder, const QByteArray &name);
