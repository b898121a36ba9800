#include "PurgeRun.h"

#include "DirReader.h"
#include "FileStatus.h"
#include "Trash.h"
#include "TreeWalk.h"
#include "UserDirs.h"
#include "Volumes.h"

#include <QDateTime>

#include <cerrno>
#include <vector>

using namespace rv::platform;

namespace {

// Batches go to the window at a folder's end once this long has passed since the last one, so a
// tree of many small folders does not flood it with tiny batches; a large folder is cut into
// batches of at most kBatchLines.
constexpr qint64 kBatchIntervalMs = 50;
constexpr qsizetype kBatchLines = 4096;

// The walk of one purged folder. The path of each folder met is built once, when its first
// entry is visited, and kept by depth while the walk stays below it.
class PurgeVisitor : public TreeVisitor
{
public:
    PurgeVisitor(TPurgeRun &run, QString mountPoint, const QByteArray &rootPath)
        : m_run(run), m_mountPoint(std::move(mountPoint)), m_paths{rootPath}
    {
    }

    bool entry(const WalkEntry &e) override
    {
        const int depth = e.folder.depth();
        if (depth > m_validDepth) {
            m_paths.resize(size_t(depth) + 1);
            m_paths[size_t(depth)] = e.folder.path();
            m_validDepth = depth;
        }
        if (e.kind == NodeKind::Folder) {
            if (e.name[0] == '.') {
                ++m_run.totalsRef().skipped;
                return false;
            }
            m_validDepth = depth;   // the folder entered next gets its own path
            return true;
        }
        removeFile(e, joinPath(m_paths[size_t(depth)], QByteArray(e.name)));
        return false;
    }

    void folderDone(const FolderChain &parent, const char *name) override
    {
        // The parent's path was built when the folder was met as its entry.
        const QByteArray path = joinPath(m_paths[size_t(parent.depth())], QByteArray(name));
        PurgeLine line{path, 0, PurgeLine::Folder, PurgeLine::Listed, 0};
        if (m_run.mode() == PurgeMode::Purge) {
            if (removeFolderAt(parent.fd(), name)) {
                line.outcome = PurgeLine::Deleted;
            } else if (errno != ENOENT) {
                line.outcome = PurgeLine::Failed;
                line.error = errno;
            } else {
                return;
            }
        }
        m_run.addLine(std::move(line));
        m_run.flush(true);
    }

    void failed(const QByteArray &path, int error) override
    {
        m_run.addLine({path, 0, PurgeLine::Folder, PurgeLine::Failed, error});
    }

    void mountSkipped(const WalkEntry &e) override
    {
        ++m_run.totalsRef().skipped;
        m_run.addLine({e.path(), 0, PurgeLine::MountSkipped, PurgeLine::Listed, 0});
    }

private:
    void removeFile(const WalkEntry &e, QByteArray path)
    {
        NodeStat st;
        if (!statAt(e.dir(), e.name, st))
            return;   // gone since the listing
        PurgeTotals &totals = m_run.totalsRef();
        ++totals.files;
        m_run.CountFile(m_mountPoint, st.size);
        PurgeLine line{std::move(path), st.size, PurgeLine::File, PurgeLine::Listed, 0};
        if (m_run.mode() == PurgeMode::Purge) {
            // unlinkat never follows a link: what the name stands for now is what goes.
            if (removeFileAt(e.dir(), e.name)) {
                line.outcome = PurgeLine::Deleted;
                ++totals.deleted;
            } else {
                line.outcome = PurgeLine::Failed;
                line.error = errno;
            }
        }
        m_run.addLine(std::move(line));
    }

    TPurgeRun &m_run;
    QString m_mountPoint;
    std::vector<QByteArray> m_paths;   // path of the folder at each depth, valid up to m_validDepth
    int m_validDepth = 0;
};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool sameFolder(const NodeStat &st, const QByteArray &other)
{
    NodeStat o;
    return statFollow(other, o) && st.sameNode(o);
}

} // namespace

bool PurgeTotals::plural() const
{
    int used = 0;
    for (const qint64 total : volumeTotals)
        used += total > 0 ? 1 : 0;
    return used > 1;
}

bool isRefusedPurgeRoot(const QByteArray &path)
{
    NodeStat st;
    if (!statFollow(path, st))
        return false;
    return sameFolder(st, QByteArrayLiteral("/")) || sameFolder(st, nativePath(homeFolder()));
}

TPurgeRun::TPurgeRun(PurgeMode mode, LineSink sink, QList<QByteArray> trashFolders,
                     const std::atomic<bool> *cancel)
    : m_mode(mode), m_sink(std::move(sink)), m_trashFolders(std::move(trashFolders)), m_cancel(cancel)
{
}

bool TPurgeRun::isCancelled() const
{
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

PurgeTotals TPurgeRun::RunPurge(const QList<PurgeEntry> &entries)
{
    m_totals = {};
    m_lastFlushMs = nowMs();
    for (const PurgeEntry &entry : entries) {
        if (isCancelled())
            break;
        if (entry.isTrash)
            PurgeRecycleBin();
        else
            PurgeFolder(entry.folder);
        flush(false);
    }
    flush(false);
    return m_totals;
}

void TPurgeRun::PurgeFolder(const QString &folder)
{
    const QByteArray path = nativePath(folder);
    if (path.isEmpty())
        return;
    if (isRefusedPurgeRoot(path)) {
        ++m_totals.skipped;
        addLine({path, 0, PurgeLine::Refused, PurgeLine::Listed, 0});
        flush(false);
        return;
    }
    // The walk never leaves the volume of its root, so every file it meets counts there.
    const QString mountPoint = volumeOf(folder).mountPoint;
    PurgeVisitor visitor(*this, mountPoint, path);
    WalkOptions options;
    options.mounts = MountPolicy::Skip;
    options.followRootLink = true;
    options.cancel = m_cancel;
    walkTree(kWorkingFolder, path, visitor, options);   // a folder that cannot be opened adds no line
    flush(false);
}

void TPurgeRun::PurgeRecycleBin()
{
    m_totals.binTotal = trashSize(m_trashFolders);
    PurgeLine line{{}, m_totals.binTotal, PurgeLine::Trash, PurgeLine::Listed, 0};
    if (m_mode == PurgeMode::Preview) {
        if (m_totals.binTotal > 0)
            addLine(std::move(line));
    } else {
        const QStringList errors = emptyTrash(m_trashFolders);
        m_totals.binEmptyFailed = !errors.isEmpty();
        line.outcome = errors.isEmpty() ? PurgeLine::Deleted : PurgeLine::Failed;
        addLine(std::move(line));
    }
    flush(false);
}

void TPurgeRun::CountFile(const QString &mountPoint, qint64 size)
{
    m_totals.filesTotal += size;
    if (!mountPoint.isEmpty())
        m_totals.volumeTotals[mountPoint] += size;
}

void TPurgeRun::addLine(PurgeLine line)
{
    if (line.outcome == PurgeLine::Failed)
        ++m_totals.failed;
    m_pending.append(std::move(line));
    if (m_pending.size() >= kBatchLines)
        flush(false);
}

void TPurgeRun::flush(bool folderEnd)
{
    if (m_pending.isEmpty())
        return;
    const qint64 now = nowMs();
    if (folderEnd && now - m_lastFlushMs < kBatchIntervalMs)
        return;
    m_lastFlushMs = now;
    if (m_sink)
        m_sink(m_pending);
    m_pending.clear();
}
