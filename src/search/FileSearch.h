#pragma once
// The search engine: finds the files and folders below a folder whose name, kind, size, dates
// and hidden state fit a set of options. GUI-free (QtCore and the platform layer only).
//
// Walk. Each folder is read whole (getdents64 on a descriptor opened with openat relative to
// its parent, O_NOFOLLOW), its entries are tested, then its subfolders are walked one after
// the other: depth first. Symbolic links are never followed; a link whose name matches is a
// result of its own. Names stay bytes from the disk to the result, so a name that is not
// UTF-8 is found, and a tree deeper than the system's path limit or its descriptor limit is
// still walked: each worker walks on a FolderChain, which keeps at most a few dozen
// descriptors open (the workers together a share of the process's limit) and reopens a
// folder the walk climbs back to only if it is still the same folder. A bind
// mount that leads back to a folder being walked is not walked again. The trash folders (the
// home trash and ".Trash"/".Trash-UID" at the top of a volume) are neither listed nor entered.
//
// Threads. A search runs on up to one worker per core (at most four). A worker walks its part
// of the tree depth first; when another worker is idle, it gives away the pending subfolder
// nearest the top of its part (the largest piece of work), so a large tree keeps every core
// busy while a small one costs one thread. Within one worker the order is depth first; the
// parts of different workers interleave.
//
// Results. Matches are gathered and handed over in batches: after an entry, once more than
// 'handoverInterval' has passed since the last hand-over, the results found so far (if any)
// go to 'found' together with the entry's path to 'progress'. When the walk ends, completed
// or stopped, what is left goes to 'found' and then 'finished' is called, exactly once per
// search. Every callback runs on a worker thread, one at a time, and must not wait for the
// thread that calls stop().
#include "NameMasks.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// The options of a search. The values here are those after a reset.
struct SearchOptions
{
    QString Filter = QStringLiteral("*");    // masks separated by ";"
    bool RecursiveSearch = true;
    bool IncludeHidden = false;               // hidden: a name starting with "." or listed in the folder's .hidden
    int FilesAndFolders = 2;                  // 0 files only, 1 folders only, 2 both
    qint64 MinFileSize = 0;                   // folders count as size 0
    qint64 MaxFileSize = -1;                  // negative: no maximum
    bool AutoWildcard = true;
    bool UseFullPathWhenComparing = false;    // compare the masks with the full path instead of the name
    // Local date-times; an invalid one is no bound. Bounds are inclusive.
    QDateTime CreationDateMin, CreationDateMax;
    QDateTime LastWriteDateMin, LastWriteDateMax;
    QDateTime AccessDateMin, AccessDateMax;

    void reset() { *this = SearchOptions(); }
};

// One result. The folder text is shared between the results of one folder.
//
// Size and last write are read during the walk only when a size or date bound needs them
// ('hasDetails'); otherwise the walk costs no call per result beyond reading its folder, and
// whoever shows the result reads them when it needs them (readDetails).
struct SearchHit
{
    enum Kind : quint8 { File, Folder, Link, Other };

    QByteArray folder;       // full path of the folder holding it, with a trailing "/"
    QByteArray name;         // its name as stored on disk
    qint64 size = 0;         // bytes (a link's own size); 0 for a folder
    qint64 modified = 0;     // last write, milliseconds since the epoch (UTC)
    Kind kind = File;
    bool hasDetails = false; // size and modified have been read (or could not be: see readDetails)

    bool isFolder() const { return kind == Folder; }
    // The full path; a folder's ends with "/".
    QByteArray fullPath() const;
    // For display: invalid UTF-8 shows as U+FFFD.
    QString displayName() const { return QString::fromUtf8(name); }
    QString displayFolder() const { return QString::fromUtf8(folder); }
    // Reads size and last write from the disk, by the path's bytes, without following a link.
    // False (size and modified left at 0, hasDetails set all the same, so that it is not
    // tried again) when the item is gone or its path is longer than the system takes.
    bool readDetails();
};

class FileSearchEngine
{
public:
    struct Observer
    {
        std::function<void(std::vector<SearchHit> &&batch)> found;
        std::function<void(const QByteArray &path)> progress;
        std::function<void()> finished;
    };

    FileSearchEngine();
    ~FileSearchEngine();   // stops a running search
    FileSearchEngine(const FileSearchEngine &) = delete;
    FileSearchEngine &operator=(const FileSearchEngine &) = delete;

    // Starts a search below 'folder' ("" searches "/") and returns at once. The start folder
    // itself is opened even when it is a link; it is never a result. A running search is
    // stopped first. A folder that cannot be opened gives an empty search that still finishes.
    void start(const QString &folder, const SearchOptions &options, Observer observer);

    // Stops a running search and waits for its workers; 'finished' has been called when this
    // returns. Does nothing when no search runs.
    void stop();
    // Waits for the end of the running search without stopping it.
    void wait();
    // True from start() until the workers are joined by stop() or wait().
    bool isRunning() const { return m_run != nullptr; }
    // True once 'finished' has been called for the current search.
    bool hasFinished() const;

    // The number of files the results stand for: a found file counts 1, a found folder the
    // files (non-folders, at any depth) the walk met inside it. Any thread.
    qint64 totalFileCount() const;
    // Entries examined, and folders that could not be read, so far.
    qint64 entriesExamined() const;
    qint64 unreadableFolders() const;

    void setHandoverInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // 0: one per core, at most four.
    void setWorkerCount(int count) { m_workers = count; }

    struct Run;

private:
    std::unique_ptr<Run> m_run;
    std::chrono::milliseconds m_interval{400};
    int m_workers = 0;
    std::atomic<qint64> m_lastTotal{0}, m_lastEntries{0}, m_lastUnreadable{0};
};

struct SearchSummary
{
    std::vector<SearchHit> hits;
    qint64 totalFileCount = 0;
    qint64 entriesExamined = 0;
};

// Runs a search to its end on the calling thread's behalf (tests, the benchmark).
SearchSummary searchTree(const QString &folder, const SearchOptions &options, int workers = 0);
