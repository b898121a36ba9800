#include "TransferEngine.h"

#include "DirReader.h"
#include "FileCopy.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <functional>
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
    NodeKind type = NodeKind::Unknown;
    while (reader.nextRaw(name, type))
        names.emplace_back(name);
    *error = reader.error();
    return *error == 0;
}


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
        QString reason;
        switch (error) {
        case TransferError::FileInTheWay:
            reason = QStringLiteral("un fichier du même nom existe dans la cible");
            break;
        case TransferError::FolderInTheWay:
            reason = QStringLiteral("un dossier du même nom existe dans la cible");
            break;
        case TransferError::SocketNotCopied:
            reason = QStringLiteral("une prise (socket) ne se copie pas");
            break;
        default:
            reason = errorText(error);
        }
        result.errors.append({QFile::decodeName(path), reason, error});
    }

    void itemDone()
    {
        ++result.items;
        ++m_progress.itemsDone;
    }

    // Totals before the run: entries and bytes of file content below an item.
    void count(int parentFd, const QByteArray &name, const NodeStat &st, const QByteArray &path);
    void countOne() { ++m_progress.itemsTotal; }

    struct Pending;
    bool copyEntry(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                   const NodeStat *existing, const QByteArray &path, bool move,
                   Pending &pending);
    bool moveEntry(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                   const NodeStat *existing, const QByteArray &path, Pending &pending);
    void setTargetDevice(quint64 device) { m_copier.setTargetDevice(device); }

private:
    bool copyFolder(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                    bool exists, const QByteArray &path, bool move);
    bool mergeMove(int srcDir, const QByteArray &name, int dstDir, const QByteArray &path);
    // Hands every entry of 'names' (read from the open folder 'src') to 'each' with its status
    // and, when 'lookInTarget', the status of the same name in 'dst' (null when absent). An
    // entry that cannot be read is reported and skipped; a cancel ends the loop. False when
    // any entry failed.
    using EachChild = std::function<bool(const QByteArray &child, const NodeStat &st,
                                         const NodeStat *existing, const QByteArray &sub)>;
    bool forEachChild(int src, int dst, const std::vector<QByteArray> &names,
                      const QByteArray &path, bool lookInTarget, const EachChild &each);
    bool copyFile(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                  bool exists, const QByteArray &path);
    bool copyOther(int srcDir, const QByteArray &name, const NodeStat &st, int dstDir,
                   bool exists, const QByteArray &path);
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
    ContentCopier m_copier;
};

// The sources of a folder's moved files, deleted together once their copies are on the disk:
// one syncfs for a batch costs far less than one fdatasync per small file.
struct TTransferEngine::Run::Pending
{
    Pending(TTransferEngine::Run &run, int srcDir, int dstDir, const QByteArray &srcPath)
        : run(run), srcDir(srcDir), dstDir(dstDir), srcPath(srcPath)
    {
    }
    ~Pending() { flush(); }

    void add(const QByteArray &name, qint64 size)
    {
        names.push_back(name);
        bytes += size;
        if (names.size() >= 1000 || bytes >= 256LL * 1024 * 1024)
            flush();
    }

    // Returns false when a source could not be deleted. A cancelled run keeps its sources.
    bool flush()
    {
        if (names.empty())
            return true;
        bool ok = true;
        if (run.cancelled()) {
            names.clear();
            return false;
        }
        if (!syncFilesystem(dstDir)) {
            const int error = errno;
            for (const QByteArray &name : names)
                run.fail(childPath(srcPath, name), error);
            ok = false;
        } else {
            for (const QByteArray &name : names) {
                if (!removeFileAt(srcDir, name.constData())) {
                    run.fail(childPath(srcPath, name), errno);
                    ok = false;
                }
            }
        }
        names.clear();
        bytes = 0;
        return ok;
    }

    TTransferEngine::Run &run;
    int srcDir;
    int dstDir;
    QByteArray srcPath;   // the folder holding the sources, for messages
    std::vector<QByteArray> names;
    qint64 bytes = 0;
};

void TTransferEngine::Run::count(int parentFd, const QByteArray &name, const NodeStat &st,
                                 const QByteArray &path)
{
    ++m_progress.itemsTotal;
    if (st.isFile())
        m_progress.bytesTotal += st.size;
    if (!st.isFolder() || cancelled())
        return;
    setCurrent(path);
    Fd dir(openDirAt(parentFd, name.constData()));
    std::vector<QByteArray> names;
    int error = 0;
    if (!dir.isValid() || !readNames(dir.get(), names, &error))
        return;   // the copy meets the same error and reports it
    for (const QByteArray &child : names) {
        NodeStat cst;
        if (statAt(dir.get(), child.constData(), cst))
            count(dir.get(), child, cst, childPath(path, child));
    }
}

bool TTransferEngine::Run::copyEntry(int srcDir, const QByteArray &name, const NodeStat &st,
                                     int dstDir, const NodeStat *existing,
                                     const QByteArray &path, bool move, Pending &pending)
{
    if (cancelled())
        return false;
    if (existing && existing->isFolder() != st.isFolder()) {
        fail(path, st.isFolder() ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    if (st.isFolder()) {
        if (!copyFolder(srcDir, name, st, dstDir, existing != nullptr, path, move))
            return false;
        if (move && !removeFolderAt(srcDir, name.constData())) {
            fail(path, errno);
            return false;
        }
        return true;
    }
    const bool ok = st.isFile()
        ? copyFile(srcDir, name, st, dstDir, existing != nullptr, path)
        : copyOther(srcDir, name, st, dstDir, existing != nullptr, path);
    if (ok && move)
        pending.add(name, st.size);
    return ok;
}

bool TTransferEngine::Run::moveEntry(int srcDir, const QByteArray &name, const NodeStat &st,
                                     int dstDir, const NodeStat *existing,
                                     const QByteArray &path, Pending &pending)
{
    if (cancelled())
        return false;
    if (existing && existing->isFolder() != st.isFolder()) {
        fail(path, st.isFolder() ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    if (renameAt(srcDir, name.constData(), dstDir, name.constData())) {
        itemDone();
        if (st.isFile())
            m_progress.bytesDone += st.size;
        return true;
    }
    const int error = errno;
    if (error == EXDEV)
        return copyEntry(srcDir, name, st, dstDir, existing, path, true, pending);
    if (st.isFolder() && existing && (error == ENOTEMPTY || error == EEXIST))
        return mergeMove(srcDir, name, dstDir, path);
    fail(path, error);
    return false;
}

// Moves the content of a folder into the folder of the same name in the target, item by
// item, then removes the emptied source folder.
bool TTransferEngine::Run::mergeMove(int srcDir, const QByteArray &name, int dstDir,
                                     const QByteArray &path)
{
    Fd src(openDirAt(srcDir, name.constData()));
    if (!src.isValid()) {
        fail(path, errno);
        return false;
    }
    Fd dst(openDirAt(dstDir, name.constData()));
    if (!dst.isValid()) {
        fail(path, errno);
        return false;
    }
    std::vector<QByteArray> names;
    int error = 0;
    if (!readNames(src.get(), names, &error)) {
        fail(path, error);
        return false;
    }
    bool ok = true;
    {
        Pending pending(*this, src.get(), dst.get(), path);
        ok = forEachChild(src.get(), dst.get(), names, path, true,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) {
                              return moveEntry(src.get(), child, cst, dst.get(), existing, sub, pending);
                          });
        ok = pending.flush() && ok;
    }
    if (!ok || cancelled())
        return false;
    if (!removeFolderAt(srcDir, name.constData())) {
        fail(path, errno);
        return false;
    }
    itemDone();
    return true;
}

bool TTransferEngine::Run::copyFolder(int srcDir, const QByteArray &name, const NodeStat &st,
                                      int dstDir, bool exists, const QByteArray &path, bool move)
{
    Fd src(openDirAt(srcDir, name.constData()));
    if (!src.isValid()) {
        fail(path, errno);
        return false;
    }
    std::vector<QByteArray> names;
    int error = 0;
    if (!readNames(src.get(), names, &error)) {
        fail(path, error);
        return false;
    }
    // A new folder stays private to us while it fills; its own mode comes at the end.
    if (!exists && !makePrivateFolderAt(dstDir, name.constData())) {
        fail(path, errno);
        return false;
    }
    Fd dst(openDirAt(dstDir, name.constData()));
    if (!dst.isValid()) {
        fail(path, errno);
        return false;
    }
    bool ok = true;
    {
        Pending pending(*this, src.get(), dst.get(), path);
        // A folder we just made holds nothing yet: no need to look in it.
        ok = forEachChild(src.get(), dst.get(), names, path, exists,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) {
                              return copyEntry(src.get(), child, cst, dst.get(), existing, sub, move, pending);
                          });
        if (move)
            ok = pending.flush() && ok;
    }
    if (!exists) {
        if (const int error = copyAttributes(dst.get(), st); error != 0) {
            fail(path, error);
            ok = false;
        }
    }
    if (!ok || cancelled())
        return false;
    itemDone();
    return true;
}

bool TTransferEngine::Run::forEachChild(int src, int dst, const std::vector<QByteArray> &names,
                                        const QByteArray &path, bool lookInTarget, const EachChild &each)
{
    bool ok = true;
    for (const QByteArray &child : names) {
        const QByteArray sub = childPath(path, child);
        NodeStat st, existing;
        if (!statAt(src, child.constData(), st)) {
            fail(sub, errno);
            ok = false;
            continue;
        }
        const bool exists = lookInTarget && statAt(dst, child.constData(), existing);
        if (!each(child, st, exists ? &existing : nullptr, sub))
            ok = false;
        if (cancelled())
            break;
    }
    return ok;
}

QByteArray TTransferEngine::Run::partName()
{
    return QByteArrayLiteral(".rv-") + QByteArray::number(processId(), 16) + '-'
        + QByteArray::number(++m_partCounter, 16) + QByteArrayLiteral(".part");
}

// Creates a temporary file beside the one it will replace.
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

bool TTransferEngine::Run::copyFile(int srcDir, const QByteArray &name, const NodeStat &st,
                                    int dstDir, bool exists, const QByteArray &path)
{
    Fd in(openFileForCopy(srcDir, name.constData()));
    if (!in.isValid()) {
        fail(path, errno);
        return false;
    }
    // A new file is written under its own name (as cp does); a file that replaces another is
    // written aside and renamed over it only when complete.
    QByteArray writeName = name;
    Fd out;
    if (!exists) {
        out.reset(createFileAt(dstDir, name.constData()));
        exists = !out.isValid() && errno == EEXIST;
    }
    if (exists)
        out.reset(openPartFile(dstDir, &writeName));
    if (!out.isValid()) {
        fail(path, errno);
        return false;
    }
    int error = copyData(in.get(), out.get(), st);
    if (error == 0)
        error = copyAttributes(out.get(), st);
    // Some filesystems (NFS) report a failed write only when the file is closed.
    if (const int closeError = closeChecked(out.release()); closeError != 0 && error == 0)
        error = closeError;
    if (error == 0 && writeName != name
        && !renameAt(dstDir, writeName.constData(), dstDir, name.constData()))
        error = errno;
    if (error != 0) {
        removeFileAt(dstDir, writeName.constData());
        if (error != ECANCELED)
            fail(path, error);
        return false;
    }
    itemDone();
    return true;
}

// Copies the content block by block. Returns 0, an errno value, or ECANCELED when the cancel
// flag was seen between blocks.
int TTransferEngine::Run::copyData(int in, int out, const NodeStat &st)
{
    m_copier.start(st.device);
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

// Links, pipes and device nodes: made anew, under a temporary name when one is replaced.
bool TTransferEngine::Run::copyOther(int srcDir, const QByteArray &name, const NodeStat &st,
                                     int dstDir, bool exists, const QByteArray &path)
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
    const auto make = [&](const QByteArray &at) {
        return st.isLink() ? makeLinkAt(target, dstDir, at.constData())
                           : makeNodeAt(dstDir, at.constData(), st);
    };
    QByteArray writeName = name;
    bool made = !exists && make(name);
    if (!made && (exists || errno == EEXIST)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            writeName = partName();
            made = make(writeName);
            if (made || errno != EEXIST)
                break;
        }
    }
    if (!made) {
        fail(path, errno);
        return false;
    }
    int error = copyAttributesAt(dstDir, writeName.constData(), st);
    if (error == 0 && writeName != name
        && !renameAt(dstDir, writeName.constData(), dstDir, name.constData()))
        error = errno;
    if (error != 0) {
        removeFileAt(dstDir, writeName.constData());
        fail(path, error);
        return false;
    }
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
    Fd target(openDir(targetFolder));
    NodeStat targetSt;
    if (!target.isValid() || !statOf(target.get(), targetSt)) {
        run.fail(targetFolder, errno);
        return run.result;
    }
    const bool move = operation == TransferOperation::Move;
    run.setTargetDevice(targetSt.device);

    struct Item
    {
        QByteArray path;
        SplitPath split;
        NodeStat st;
    };
    std::vector<Item> items;
    for (const QByteArray &source : sources) {
        Item item{source, splitPath(source), {}};
        if (!statPath(source, item.st)) {
            run.fail(source, errno);
            continue;
        }
        // What a rename will move at once needs no counting; a copy is weighed first so that
        // the window can tell the time left.
        if (move && item.st.device == targetSt.device)
            run.countOne();
        else
            run.count(kWorkingFolder, source, item.st, source);
        items.push_back(std::move(item));
        if (run.cancelled())
            return run.result;
    }

    for (const Item &item : items) {
        if (run.cancelled())
            break;
        Fd parent(openDir(item.split.parent));
        if (!parent.isValid()) {
            run.fail(item.path, errno);
            continue;
        }
        NodeStat existing;
        const bool exists = statAt(target.get(), item.split.name.constData(), existing);
        Run::Pending pending(run, parent.get(), target.get(), item.split.parent);
        if (move)
            run.moveEntry(parent.get(), item.split.name, item.st, target.get(),
                          exists ? &existing : nullptr, item.path, pending);
        else
            run.copyEntry(parent.get(), item.split.name, item.st, target.get(),
                          exists ? &existing : nullptr, item.path, false, pending);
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
