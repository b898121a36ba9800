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

using namespace rv::platform;

namespace {

struct SplitPath
{
    QByteArray parent;
    QByteArray name;
};

// "/a/b/" → {"/a", "b"}; "/a" → {"/", "a"}; "/" → {"/", ""}.
SplitPath splitPath(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    if (path == "/")
        return {path, QByteArray()};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray childPath(const QByteArray &parent, const QByteArray &name)
{
    QByteArray path;
    path.reserve(parent.size() + name.size() + 1);
    path += parent;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

// The names of a folder, "." and ".." left out. The descriptor stays the caller's.
bool readNames(int dirFd, std::vector<QByteArray> &names, int *error)
{
    DirReader reader(dirFd);
    const char *name = nullptr;
    unsigned char type = 0;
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

} // namespace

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
    int dstFd() const { return m_dst.fd(); }

    // Totals before the run: entries and bytes of file content below an item. False when
    // the target folder is met among the item's folders (a bind mount can show a subfolder
    // of the source as the target): the paste must be refused.
    bool count(const QByteArray &name, const NodeStat &st, const QByteArray &path);
    void countOne() { ++m_progress.itemsTotal; }

    struct Pending;
    bool copyEntry(const QByteArray &name, const NodeStat &st, const NodeStat *existing,
                   const QByteArray &path, bool move, Pending &pending);
    bool moveEntry(const QByteArray &name, const NodeStat &st, const NodeStat *existing,
                   const QByteArray &path, Pending &pending);
    void setTarget(const NodeStat &target)
    {
        m_target = target;
        m_copier.setTargetDevice(target.device);
    }

private:
    static QString reasonText(int error);
    bool copyFolder(const QByteArray &name, const NodeStat &st, bool exists, const QByteArray &path,
                    bool move);
    bool mergeMove(const QByteArray &name, const QByteArray &path);
    // Enters the folder 'name' in the source chain and, after making it unless it 'exists',
    // in the target chain, and reads the names of the source folder. 0, or the error with
    // neither chain moved (FolderOfThisPaste for a folder this paste made).
    int enterForCopy(const QByteArray &name, bool exists, std::vector<QByteArray> &names);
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
                  const NodeStat *existing, const QByteArray &path);
    bool copyOther(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                   const NodeStat *existing, const QByteArray &path);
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
    QByteArray m_partPrefix;
    bool m_inNewFolder = false;   // the target chain's current folder was made by this paste   // ".rv-<pid>-": a leftover of a killed copy tells whose it was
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
                run.fail(childPath(srcPath, source.name), error);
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
        const QByteArray path = childPath(srcPath, source.name);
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

QString TTransferEngine::Run::reasonText(int error)
{
    switch (error) {
    case TransferError::FileInTheWay:
        return QStringLiteral("un fichier du même nom existe dans la cible");
    case TransferError::FolderInTheWay:
        return QStringLiteral("un dossier du même nom existe dans la cible");
    case TransferError::SocketNotCopied:
        return QStringLiteral("une prise (socket) ne se copie pas");
    case TransferError::PlacedByThisPaste:
        return QStringLiteral("un autre élément de ce collage porte déjà ce nom dans la cible (noms qui ne diffèrent que par la casse ?) : la source est gardée");
    case TransferError::SourceChanged:
        return QStringLiteral("la source a changé pendant sa copie : elle est gardée");
    case TransferError::FolderOfThisPaste:
        return QStringLiteral("ce dossier est une copie faite par ce collage : il n'est pas recopié dans lui-même");
    default:
        return errorText(error);
    }
}

bool TTransferEngine::Run::openTarget(const QByteArray &folder)
{
    if (!m_dst.openRoot(kWorkingFolder, folder, true))
        return false;
    if (!m_dst.current().sameNode(m_target)) {
        errno = ESTALE;
        return false;
    }
    return true;
}

bool TTransferEngine::Run::count(const QByteArray &name, const NodeStat &st, const QByteArray &path)
{
    ++m_progress.itemsTotal;
    if (st.isFile())
        m_progress.bytesTotal += st.size;
    if (!st.isFolder() || cancelled())
        return true;
    if (st.sameNode(m_target))
        return false;
    setCurrent(path);
    std::vector<QByteArray> names;
    int error = 0;
    if (!m_src.enter(name))
        return true;   // the copy meets the same error and reports it
    bool inside = false;
    if (readNames(m_src.fd(), names, &error)) {
        for (const QByteArray &child : names) {
            NodeStat cst;
            if (statAt(m_src.fd(), child.constData(), cst) && !count(child, cst, childPath(path, child))) {
                inside = true;
                break;
            }
        }
    }
    m_src.leave();
    return !inside;
}

bool TTransferEngine::Run::enterBoth(const QByteArray &name, const QByteArray &path)
{
    if (!m_src.enter(name)) {
        fail(path, errno);
        return false;
    }
    if (!m_dst.enter(name)) {
        fail(path, errno);
        m_src.leave();
        return false;
    }
    return true;
}

bool TTransferEngine::Run::leaveBoth(const QByteArray &path)
{
    const bool src = m_src.leave();
    const bool dst = m_dst.leave();
    if (src && dst)
        return true;
    fail(path, ESTALE);
    return false;
}

bool TTransferEngine::Run::copyEntry(const QByteArray &name, const NodeStat &st,
                                     const NodeStat *existing, const QByteArray &path, bool move,
                                     Pending &pending)
{
    if (cancelled())
        return false;
    if (placedHere(existing)) {
        fail(path, TransferError::PlacedByThisPaste);
        return false;
    }
    if (existing && existing->isFolder() != st.isFolder()) {
        fail(path, st.isFolder() ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    if (st.isFolder()) {
        if (!copyFolder(name, st, existing != nullptr, path, move))
            return false;
        if (move && !removeFolderAt(srcFd(), name.constData())) {
            fail(path, errno);
            return false;
        }
        return true;
    }
    const bool ok = st.isFile()
        ? copyFile(srcFd(), name, st, dstFd(), existing, path)
        : copyOther(srcFd(), name, st, dstFd(), existing, path);
    if (ok && move)
        pending.add(name, st);
    return ok;
}

bool TTransferEngine::Run::moveEntry(const QByteArray &name, const NodeStat &st,
                                     const NodeStat *existing, const QByteArray &path,
                                     Pending &pending)
{
    if (cancelled())
        return false;
    if (placedHere(existing)) {
        fail(path, TransferError::PlacedByThisPaste);
        return false;
    }
    if (existing && existing->isFolder() != st.isFolder()) {
        fail(path, st.isFolder() ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    // Only what the paste means to replace may be replaced: a name that was free when looked
    // up is taken only while it still is.
    const bool renamed = existing ? renameAt(srcFd(), name.constData(), dstFd(), name.constData())
                                  : renameNoReplace(srcFd(), name.constData(), dstFd(), name.constData());
    if (renamed) {
        remember(dstFd(), name);
        itemDone();
        if (st.isFile())
            m_progress.bytesDone += st.size;
        return true;
    }
    const int error = errno;
    if (error == EXDEV)
        return copyEntry(name, st, existing, path, true, pending);
    if (st.isFolder() && existing && (error == ENOTEMPTY || error == EEXIST))
        return mergeMove(name, path);
    NodeStat now;
    if (error == EEXIST && statAt(dstFd(), name.constData(), now) && placedHere(&now)) {
        fail(path, TransferError::PlacedByThisPaste);
        return false;
    }
    fail(path, error);
    return false;
}

// Moves the content of a folder into the folder of the same name in the target, item by
// item, then removes the emptied source folder.
bool TTransferEngine::Run::mergeMove(const QByteArray &name, const QByteArray &path)
{
    if (!enterBoth(name, path))
        return false;
    std::vector<QByteArray> names;
    int error = 0;
    bool ok = readNames(srcFd(), names, &error);
    if (!ok) {
        fail(path, error);
    } else {
        Pending pending(*this, path);
        const bool outerIsNew = std::exchange(m_inNewFolder, false);
        ok = forEachChild(names, path, true,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) { return moveEntry(child, cst, existing, sub, pending); });
        m_inNewFolder = outerIsNew;
        ok = pending.flush() && ok;
    }
    ok = leaveBoth(path) && ok;
    if (!ok || cancelled())
        return false;
    if (!removeFolderAt(srcFd(), name.constData())) {
        fail(path, errno);
        return false;
    }
    itemDone();
    return true;
}

int TTransferEngine::Run::enterForCopy(const QByteArray &name, bool exists,
                                      std::vector<QByteArray> &names)
{
    if (!m_src.enter(name))
        return errno;
    // A folder this paste made, met again in the source, is the copy itself (the target is
    // shown inside the source, by a bind mount made before or during the paste): copying it
    // would feed the copy with its own output without end.
    int error = 0;
    if (m_placed.containsNode(m_src.current()))
        error = TransferError::FolderOfThisPaste;
    else if (readNames(srcFd(), names, &error))
        error = enterTargetFolder(name, exists);
    if (error != 0)
        m_src.leave();
    return error;
}

int TTransferEngine::Run::enterTargetFolder(const QByteArray &name, bool exists)
{
    // A new folder stays private to us while it fills; its own mode comes at the end.
    if (!exists && !makePrivateFolderAt(dstFd(), name.constData())) {
        const int error = errno;
        NodeStat now;
        return error == EEXIST && statAt(dstFd(), name.constData(), now) && placedHere(&now)
            ? int(TransferError::PlacedByThisPaste) : error;
    }
    return m_dst.enter(name) ? 0 : errno;
}

bool TTransferEngine::Run::copyFolder(const QByteArray &name, const NodeStat &st, bool exists,
                                      const QByteArray &path, bool move)
{
    std::vector<QByteArray> names;
    if (const int error = enterForCopy(name, exists, names); error != 0) {
        fail(path, error);
        return false;
    }
    if (!exists)
        m_placed.add(m_dst.current());
    bool ok = true;
    {
        Pending pending(*this, path);
        // A folder we just made holds only what we put there: a name met again in it (two
        // source names one in a volume that folds case) is seen when it is placed.
        const bool outerIsNew = std::exchange(m_inNewFolder, !exists);
        ok = forEachChild(names, path, exists,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) { return copyEntry(child, cst, existing, sub, move, pending); });
        m_inNewFolder = outerIsNew;
        if (move)
            ok = pending.flush() && ok;
    }
    if (!exists && !chainsLost()) {
        if (const int error = copyAttributes(dstFd(), st); error != 0)
            warnAttributes(path, error);
        NodeStat made;
        if (statOf(dstFd(), made))   // its look now, for a case variant met later
            m_placed.add(made);
    }
    ok = leaveBoth(path) && ok;
    if (!ok || cancelled())
        return false;
    itemDone();
    return true;
}

bool TTransferEngine::Run::forEachChild(const std::vector<QByteArray> &names, const QByteArray &path,
                                        bool lookInTarget, const EachChild &each)
{
    bool ok = true;
    for (const QByteArray &child : names) {
        const QByteArray sub = childPath(path, child);
        NodeStat st, existing;
        if (!statAt(srcFd(), child.constData(), st)) {
            fail(sub, errno);
            ok = false;
            continue;
        }
        const bool exists = lookInTarget && statAt(dstFd(), child.constData(), existing);
        if (!each(child, st, exists ? &existing : nullptr, sub))
            ok = false;
        if (cancelled() || chainsLost())
            return false;
    }
    return ok;
}

QByteArray TTransferEngine::Run::partName()
{
    if (m_partPrefix.isEmpty())
        m_partPrefix = QByteArrayLiteral(".rv-") + QByteArray::number(processId(), 16) + '-';
    return m_partPrefix + QByteArray::number(++m_partCounter, 16) + QByteArrayLiteral(".part");
}

// Creates a temporary file in the folder where it will be placed.
int TTransferEngine::Run::openPartFile(int dstDir, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = partName();
        const int fd = createFileAt(dstDir, name->constData());
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int TTransferEngine::Run::place(int dstDir, const QByteArray &partName, const QByteArray &name,
                                const NodeStat *existing)
{
    if (existing ? renameAt(dstDir, partName.constData(), dstDir, name.constData())
                 : renameNoReplace(dstDir, partName.constData(), dstDir, name.constData()))
        return 0;
    const int error = errno;
    NodeStat now;
    if (error == EEXIST && (m_inNewFolder || (statAt(dstDir, name.constData(), now) && placedHere(&now))))
        return TransferError::PlacedByThisPaste;
    return error;
}

void TTransferEngine::Run::remember(int dstDir, const QByteArray &name)
{
    NodeStat placed;
    if (!m_inNewFolder && statAt(dstDir, name.constData(), placed))
        m_placed.add(placed);
}

bool TTransferEngine::Run::copyFile(int srcDir, const QByteArray &name, const NodeStat &st,
                                    int dstDir, const NodeStat *existing, const QByteArray &path)
{
    Fd in(openFileForCopy(srcDir, name.constData()));
    if (!in.isValid()) {
        fail(path, errno);
        return false;
    }
    QByteArray writeName;
    Fd out(openPartFile(dstDir, &writeName));
    if (!out.isValid()) {
        fail(path, errno);
        return false;
    }
    int error = copyData(in.get(), out.get(), st);
    if (error == 0) {
        if (const int attributes = copyAttributes(out.get(), st); attributes != 0)
            warnAttributes(path, attributes);
    }
    // Some filesystems (NFS) report a failed write only when the file is closed.
    if (const int closeError = closeChecked(out.release()); error == 0)
        error = closeError;
    if (error == 0)
        error = place(dstDir, writeName, name, existing);
    if (error != 0) {
        removeFileAt(dstDir, writeName.constData());
        if (error != ECANCELED)
            fail(path, error);
        return false;
    }
    remember(dstDir, name);
    itemDone();
    return true;
}

// Copies the content block by block. Returns 0, an errno value, or ECANCELED when the cancel
// flag was seen between blocks.
int TTransferEngine::Run::copyData(int in, int out, const NodeStat &st)
{
    m_copier.start(st);
    for (;;) {
        if (cancelled())
            return ECANCELED;
        const qint64 n = m_copier.next(in, out, kBlockSize);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        result.bytes += n;
        m_progress.bytesDone += n;
        report();
    }
}

// Links, pipes and device nodes: made anew under a temporary name, then placed.
bool TTransferEngine::Run::copyOther(int srcDir, const QByteArray &name, const NodeStat &st,
                                     int dstDir, const NodeStat *existing, const QByteArray &path)
{
    QByteArray target;
    if (st.isLink()) {
        if (!readLinkAt(srcDir, name.constData(), st.size, target)) {
            fail(path, errno);
            return false;
        }
    } else if (st.isSocket()) {
        fail(path, TransferError::SocketNotCopied);
        return false;
    }
    QByteArray writeName;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        writeName = partName();
        made = st.isLink() ? makeLinkAt(target, dstDir, writeName.constData())
                           : makeNodeAt(dstDir, writeName.constData(), st);
        if (!made && errno != EEXIST)
            break;
    }
    if (!made) {
        fail(path, errno);
        return false;
    }
    if (const int attributes = copyAttributesAt(dstDir, writeName.constData(), st); attributes != 0)
        warnAttributes(path, attributes);
    if (const int error = place(dstDir, writeName, name, existing); error != 0) {
        removeFileAt(dstDir, writeName.constData());
        fail(path, error);
        return false;
    }
    remember(dstDir, name);
    itemDone();
    return true;
}

TTransferEngine::TTransferEngine(const std::atomic<bool> &cancel, ProgressFn progress,
                                 std::chrono::milliseconds reportInterval)
    : m_cancel(cancel), m_progress(std::move(progress)), m_reportInterval(reportInterval)
{
}

TTransferEngine::~TTransferEngine() = default;

TransferResult::Refusal TTransferEngine::checkPaste(const QList<QByteArray> &sources,
                                                    const QByteArray &targetFolder,
                                                    QByteArray *item)
{
    const QByteArray resolved = canonicalPath(targetFolder);
    NodeStat targetSt;
    if (resolved.isEmpty() || !statFollow(resolved, targetSt))
        return TransferResult::Refusal::None;   // the paste itself reports the missing target
    for (const QByteArray &source : sources) {
        NodeStat st, parentSt;
        const SplitPath split = splitPath(source);
        if (!statPath(source, st))
            continue;
        if (item)
            *item = source;
        if (split.name.isEmpty())
            return TransferResult::Refusal::IntoOwnSubfolder;   // the root holds every folder
        if (statFollow(split.parent, parentSt) && parentSt.sameNode(targetSt))
            return TransferResult::Refusal::OntoItself;
        if (!st.isFolder())
            continue;
        // Walk up from the target: meeting the source folder means the target is inside it.
        for (QByteArray up = resolved;; up = splitPath(up).parent) {
            NodeStat upSt;
            if (statFollow(up, upSt) && upSt.sameNode(st))
                return TransferResult::Refusal::IntoOwnSubfolder;
            if (up == "/" || up.isEmpty() || up == ".")
                break;
        }
    }
    if (item)
        item->clear();
    return TransferResult::Refusal::None;
}

TransferResult TTransferEngine::paste(TransferOperation operation,
                                      const QList<QByteArray> &sources,
                                      const QByteArray &targetFolder)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    QByteArray refused;
    run.result.refusal = checkPaste(sources, targetFolder, &refused);
    if (run.result.refusal != TransferResult::Refusal::None) {
        run.result.refusedItem = QFile::decodeName(refused);
        return run.result;
    }
    NodeStat targetSt;
    Fd target(openDir(targetFolder));
    if (!target.isValid() || !statOf(target.get(), targetSt)) {
        run.fail(targetFolder, errno);
        return run.result;
    }
    const bool move = operation == TransferOperation::Move;
    run.setTarget(targetSt);
    const std::uint64_t targetMount = mountIdOf(target.get());
    target.reset();

    struct Item
    {
        QByteArray path;
        SplitPath split;
        NodeStat st;
    };
    std::vector<Item> items;
    for (const QByteArray &source : sources) {
        Item item{source, splitPath(source), {}};
        if (!statPath(source, item.st) || !run.openSource(item.split.parent)) {
            run.fail(source, errno);
            continue;
        }
        // What a rename will move at once needs no counting; a copy is weighed first so that
        // the window can tell the time left. Weighing also meets every folder of the item: the
        // target among them is the target inside the item, shown elsewhere by a bind mount.
        if (move && targetMount != 0 && mountIdOf(run.srcFd()) == targetMount) {
            run.countOne();
        } else if (!run.count(item.split.name, item.st, source)) {
            run.result = TransferResult();
            run.result.refusal = TransferResult::Refusal::IntoOwnSubfolder;
            run.result.refusedItem = QFile::decodeName(source);
            return run.result;
        }
        items.push_back(std::move(item));
        if (run.cancelled())
            return run.result;
    }

    for (const Item &item : items) {
        if (run.cancelled())
            break;
        if (!run.openSource(item.split.parent) || !run.openTarget(targetFolder)) {
            run.fail(item.path, errno);
            continue;
        }
        NodeStat existing;
        const bool exists = statAt(run.dstFd(), item.split.name.constData(), existing);
        Run::Pending pending(run, item.split.parent);
        if (move)
            run.moveEntry(item.split.name, item.st, exists ? &existing : nullptr, item.path, pending);
        else
            run.copyEntry(item.split.name, item.st, exists ? &existing : nullptr, item.path, false, pending);
    }
    run.report(true);
    return run.result;
}

TransferResult TTransferEngine::trash(const QList<QByteArray> &items, const TrashFn &trash)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    for (int i = 0; i < items.size(); ++i)
        run.countOne();
    for (const QByteArray &item : items) {
        if (run.cancelled())
            break;
        run.setCurrent(item);
        const QString reason = trash(item);
        if (reason.isEmpty())
            run.itemDone();
        else
            run.result.errors.append({QFile::decodeName(item), reason, 0});
    }
    run.report(true);
    return run.result;
}
