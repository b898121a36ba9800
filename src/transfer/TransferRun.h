#pragma once
// The inside of the paste engine, shared by its source files and by nothing else: the run
// object that carries one paste or trash run (counters, progress throttle, the two chains of
// open folders) and the small path helpers it uses. One run lives on one thread.
#include "TransferEngine.h"

#include "DirReader.h"
#include "FileCopy.h"
#include "FolderChain.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rv::transfer_detail {

using namespace rv::platform;

// The names of a folder, "." and ".." left out. The descriptor stays the caller's.
inline bool readNames(int dirFd, std::vector<QByteArray> &names, int *error)
{
    DirReader reader(dirFd);
    const char *name = nullptr;
    NodeKind type = NodeKind::Unknown;
    while (reader.nextRaw(name, type))
        names.emplace_back(name);
    *error = reader.error();
    return *error == 0;
}

// What the paste placed, to tell it again when a later item meets it. Two keys: the node
// (device and inode), and for FUSE volumes that number each name they are asked about on
// its own (a FAT volume gives "Report.txt" and "report.txt" of one file two inodes), the
// status a second name of the same entry shows alike: size, mode and times to the
// nanosecond, the change time being the moment of our own placing.
class PlacedItems
{
public:
    void add(const NodeStat &st)
    {
        m_nodes.insert(nodeKey(st));
        m_looks.insert(looksKey(st));
    }
    bool contains(const NodeStat &st) const
    {
        return containsNode(st) || m_looks.count(looksKey(st)) != 0;
    }
    bool containsNode(const NodeStat &st) const { return m_nodes.count(nodeKey(st)) != 0; }

private:
    using Key = std::array<quint64, 5>;
    struct KeyHash
    {
        size_t operator()(const Key &key) const
        {
            quint64 h = 0;
            for (const quint64 part : key)
                h = (h ^ part) * 0x100000001B3ULL + (h >> 29);
            return size_t(h);
        }
    };
    static Key nodeKey(const NodeStat &st) { return {st.device, st.inode, 0, 0, 0}; }
    static Key looksKey(const NodeStat &st)
    {
        return {st.device, quint64(st.size), quint64(st.mtimeNs()), quint64(st.ctimeNs()), st.mode};
    }

    std::unordered_set<Key, KeyHash> m_nodes;
    std::unordered_set<Key, KeyHash> m_looks;
};


} // namespace rv::transfer_detail

using namespace rv::transfer_detail;

// One paste or trash run: the counters, the progress throttle and the walks.
class TTransferEngine::Run
{
public:
    Run(const std::atomic<bool> &cancel, const ProgressFn &progress,
        std::chrono::milliseconds interval)
        : m_cancel(cancel), m_progressFn(progress), m_interval(interval)
    {
    }

    TransferResult result;

    bool cancelled()
    {
        if (!result.cancelled && m_cancel.load(std::memory_order_relaxed))
            result.cancelled = true;
        return result.cancelled;
    }

    void report(bool force = false)
    {
        if (!m_progressFn)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_lastReport < m_interval)
            return;
        m_lastReport = now;
        m_progress.currentItem = QFile::decodeName(m_current);
        m_progressFn(m_progress);
    }

    void setCurrent(const QByteArray &path)
    {
        m_current = path;
        report();
    }

    void fail(const QByteArray &path, int error)
    {
        result.errors.append({QFile::decodeName(path), reasonText(error), error});
    }

    // Mode, owner or times not kept: counted, the first one remembered.
    void warnAttributes(const QByteArray &path, int error)
    {
        if (result.attributesNotKept++ == 0)
            result.firstAttributeWarning = {QFile::decodeName(path), errorText(error), error};
    }

    void itemDone()
    {
        ++result.items;
        ++m_progress.itemsDone;
    }

    // The walk stands in two chains of open folders, one in the sources and one in the
    // target, each holding a bounded number of descriptors whatever the depth. An item's
    // functions below work on the entry 'name' of the source chain's current folder and the
    // target chain's current folder; when they return, both chains are back where they were,
    // or lost (fd() -1: the tree was moved under the walk), which ends the branch.
    bool openSource(const QByteArray &folder) { return m_src.openRoot(kWorkingFolder, folder, true); }
    // Opens the target chain at 'folder', which must still be 'm_target'.
    bool openTarget(const QByteArray &folder);
    int srcFd() const { return m_src.fd(); }
    // Whether the source chain's current folder is the target folder.
    bool sourceIsTarget() const { return m_src.fd() >= 0 && m_src.current().sameNode(m_target); }
    int dstFd() const { return m_dst.fd(); }

    // Totals before the run: entries and bytes of file content below an item. False when
    // the target folder is met among the item's folders (a bind mount can show a subfolder
    // of the source as the target): the paste must be refused.
    bool count(const QByteArray &name, const NodeStat &st, const QByteArray &path);
    void countOne() { ++m_progress.itemsTotal; }

    struct Pending;
    // 'asName', when not empty, is the name the copy takes in the target (a duplicate in the
    // folder of its original); the entries below a folder keep their names.
    bool copyEntry(const QByteArray &name, const NodeStat &st, const NodeStat *existing,
                   const QByteArray &path, bool move, Pending &pending, const QByteArray &asName = {});
    bool moveEntry(const QByteArray &name, const NodeStat &st, const NodeStat *existing,
                   const QByteArray &path, Pending &pending);
    void setTarget(const NodeStat &target)
    {
        m_target = target;
        m_copier.setTargetDevice(target.device);
    }

private:
    static QString reasonText(int error);
    // Whether the entry may go where 'existing' (null when the name is free) stands: not when
    // the run is cancelled, when this paste placed that item itself, or when a file and a
    // folder would replace each other (reported). Makes 'path' the current item.
    bool mayPlace(const NodeStat &st, const NodeStat *existing, const QByteArray &path);
    bool copyFolder(const QByteArray &name, const QByteArray &dstName, const NodeStat &st, bool exists,
                    const QByteArray &path, bool move);
    bool mergeMove(const QByteArray &name, const QByteArray &path);
    // Enters the folder 'name' in the source chain and, after making it unless it 'exists',
    // the folder 'dstName' in the target chain, and reads the names of the source folder. 0,
    // or the error with neither chain moved (FolderOfThisPaste for a folder this paste made).
    int enterForCopy(const QByteArray &name, const QByteArray &dstName, bool exists,
                     std::vector<QByteArray> &names);
    int enterTargetFolder(const QByteArray &name, bool exists);
    // Enters the folder 'name' in both chains; reports 'path' and enters neither on failure.
    bool enterBoth(const QByteArray &name, const QByteArray &path);
    // Leaves both chains; false (reported) when a folder was lost on the way up.
    bool leaveBoth(const QByteArray &path);
    bool chainsLost() const { return m_src.fd() < 0 || m_dst.fd() < 0; }
    // Hands every entry of 'names' (read from the source chain's current folder) to 'each'
    // with its status and, when 'lookInTarget', the status of the same name in the target
    // chain's current folder (null when absent). An entry that cannot be read is reported and
    // skipped; a cancel or a lost chain ends the loop. False when any entry failed.
    using EachChild = std::function<bool(const QByteArray &child, const NodeStat &st,
                                         const NodeStat *existing, const QByteArray &sub)>;
    bool forEachChild(const std::vector<QByteArray> &names, const QByteArray &path,
                      bool lookInTarget, const EachChild &each);
    bool copyFile(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                  const QByteArray &dstName, const NodeStat *existing, const QByteArray &path);
    bool copyOther(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                   const QByteArray &dstName, const NodeStat *existing, const QByteArray &path);
    // Renames the complete 'partName' of 'dstDir' to 'name': over 'existing' when the paste
    // replaces it, else only if the name is still free. 0 or the error (PlacedByThisPaste
    // when the name is taken by an item of this paste).
    int place(int dstDir, const QByteArray &partName, const QByteArray &name,
              const NodeStat *existing);
    // Keeps what was placed as 'name' of 'dstDir', to know it again. Needless in a folder the
    // paste made: every name met there is one of ours, which place() knows without asking.
    void remember(int dstDir, const QByteArray &name);
    // Whether 'existing' was placed by this paste: such an item is never replaced.
    bool placedHere(const NodeStat *existing) const { return existing && m_placed.contains(*existing); }
    int copyData(int in, int out, const NodeStat &st);
    int openPartFile(int dstDir, QByteArray *name);
    QByteArray partName();

    const std::atomic<bool> &m_cancel;
    const ProgressFn &m_progressFn;
    const std::chrono::milliseconds m_interval;
    TransferProgress m_progress;
    QByteArray m_current;
    std::chrono::steady_clock::time_point m_lastReport{};
    unsigned m_partCounter = 0;
    QByteArray m_partPrefix;      // ".rv-<pid>-": a leftover of a killed copy tells whose it was
    bool m_inNewFolder = false;   // the target chain's current folder was made by this paste
    ContentCopier m_copier;
    NodeStat m_target;
    PlacedItems m_placed;
    FolderChain m_src;
    FolderChain m_dst;
};

// The sources of a folder's moved files, deleted together once their copies are on the disk:
// one syncfs for a batch costs far less than one fdatasync per small file. A source is
// deleted only if it is still what was copied: same node, size, modification and change
// time as before its copy (another program may have been writing it meanwhile).
struct TTransferEngine::Run::Pending
{
    // Works in the current folders of the run's chains, where the sources were added.
    Pending(TTransferEngine::Run &run, const QByteArray &srcPath) : run(run), srcPath(srcPath) {}
    ~Pending() { flush(); }

    void add(const QByteArray &name, const NodeStat &st)
    {
        sources.push_back({name, st});
        bytes += st.size;
        if (sources.size() >= 1000 || bytes >= 256LL * 1024 * 1024)
            flush();
    }

    // Returns false when a source could not be deleted or was kept. A cancelled run keeps its
    // sources.
    bool flush()
    {
        if (sources.empty())
            return true;
        bool ok = true;
        if (run.cancelled()) {
            sources.clear();
            return false;
        }
        if (run.chainsLost() || !syncFilesystem(run.dstFd())) {
            const int error = run.chainsLost() ? ESTALE : errno;
            for (const Source &source : sources)
                run.fail(joinPath(srcPath, source.name), error);
            ok = false;
        } else {
            for (const Source &source : sources)
                ok = removeIfUnchanged(source) && ok;
        }
        sources.clear();
        bytes = 0;
        return ok;
    }

    struct Source
    {
        QByteArray name;
        NodeStat before;
    };

    bool removeIfUnchanged(const Source &source)
    {
        const QByteArray path = joinPath(srcPath, source.name);
        NodeStat now;
        if (!statAt(run.srcFd(), source.name.constData(), now)) {
            run.fail(path, errno);
            return false;
        }
        if (!now.sameNode(source.before) || now.size != source.before.size
            || now.mtimeNs() != source.before.mtimeNs() || now.ctimeNs() != source.before.ctimeNs()) {
            run.fail(path, TransferError::SourceChanged);
            return false;
        }
        if (!removeFileAt(run.srcFd(), source.name.constData())) {
            run.fail(path, errno);
            return false;
        }
        return true;
    }

    TTransferEngine::Run &run;
    QByteArray srcPath;   // the folder holding the sources, for messages
    std::vector<Source> sources;
    qint64 bytes = 0;
};
