#include "RVFileIterator.h"

#include "FileAt.h"

#include <QFile>

using namespace rv::shred;
namespace pf = rv::platform;

void TRVFileIterator::setDirectory(const QString &dir)
{
    FRootDirectory = dir;
    Reset();
}

void TRVFileIterator::setFileMask(const QString &mask)
{
    const int slash = mask.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        FRootDirectory = slash == 0 ? QStringLiteral("/") : mask.left(slash);
        FFileMask = mask.mid(slash + 1);
    } else {
        FFileMask = mask;
    }
    Reset();
}

void TRVFileIterator::setSorted(bool sorted)
{
    FSorted = sorted;
    if (FSorted)
        currDirsFiles.sort(Qt::CaseInsensitive);
}

void TRVFileIterator::Reset()
{
    dirIterator.setReverseFormat(false);
    dirIterator.setDirectory(FRootDirectory);
    readFolder(dirIterator.Next());
}

void TRVFileIterator::readFolder(const QString &dir)
{
    currDirsFiles.clear();
    currFileIdx = 0;
    currDir = dir;
    if (dir.isEmpty())
        return;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, QFile::encodeName(dir).constData()));
    QList<pf::FolderEntry> entries;
    if (fd.isValid())
        pf::listFolder(fd, entries);
    for (const pf::FolderEntry &e : entries) {
        if (e.type == pf::NodeKind::Folder && !FIncludeDirNames)
            continue;
        const QString name = QFile::decodeName(e.name);
        if (matchesMask(name, FFileMask))
            currDirsFiles.append(name);
    }
    if (FSorted)
        currDirsFiles.sort(Qt::CaseInsensitive);
}

QString TRVFileIterator::shown(const QString &path) const
{
    if (!FOmitStartDirPrefix)
        return path;
    QString rest = path.mid(FRootDirectory.size());
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest.isEmpty() ? QStringLiteral("ZZZZ") : rest;
}

QString TRVFileIterator::Next()
{
    for (;;) {
        if (currFileIdx < currDirsFiles.size())
            return shown(joinPath(currDir, currDirsFiles[currFileIdx++]));
        if (!FRecurseSubDirs || currDir.isEmpty())
            return QString();
        const QString next = dirIterator.Next();
        if (next.isEmpty()) {
            currDir.clear();
            currDirsFiles.clear();
            return QString();
        }
        readFolder(next);
    }
}
