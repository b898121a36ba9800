#include "FolderSize.h"

#include "DirReader.h"

#include <algorithm>
#include <thread>

using namespace rv::platform;

namespace {

// Two walkers per core. A warm walk is all system calls and costs the same CPU time on more
// walkers; a cold one waits on the disk for nearly every folder and inode block, and the
// extra walkers keep that many more reads in flight.
int walkerCount()
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(2 * cores, 2, 8);
}

bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

QString trimmedPath(const QString &path)
{
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && isBlankOrControl(path[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(path[end - 1]))
        --end;
    return path.mid(begin, end - begin);
}

// Only the folder's own entries: the files' sizes, links by their own.
FolderSizeResult shallowSize(const QByteArray &path)
{
    FolderSizeResult result;
    Fd fd(openDir(path));
    if (!fd.isValid()) {
        result.unreadable = 1;
        return result;
    }
    DirReader reader(fd.get());
    const char *name = nullptr;
    NodeKind type = NodeKind::Unknown;
    NodeStat info;
    while (reader.nextRaw(name, type)) {
        ++result.entries;
        if (statAt(fd.get(), name, info) && !info.isFolder())
            result.bytes += info.size;
    }
    return result;
}

} // namespace

FolderSizeResult FolderSizeNative(const QByteArray &path, bool recursive,
                                  const std::atomic<bool> &cancel)
{
    if (path.isEmpty())
        return {};
    if (!recursive)
        return shallowSize(path);
    const TreeTotals t = measureTree(path, cancel, walkerCount());
    return {qMax<qint64>(0, t.bytes), t.entries, t.unreadable};
}

qint64 FolderSize(const QString &path, bool recursive)
{
    if (path.isEmpty())
        return 0;
    const QString used = path.endsWith(QLatin1Char('/')) ? path : trimmedPath(path);
    const std::atomic<bool> noCancel{false};
    return FolderSizeNative(nativePath(used), recursive, noCancel).bytes;
}

qint64 FileSizeOf(const QString &path)
{
    NodeStat info;
    if (path.isEmpty() || !statPath(nativePath(path), info))
        return -1;
    return info.size;
}
