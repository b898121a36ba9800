#include "RVDirIterator.h"

#include "FileAt.h"

#include <QFile>
#include <QRegularExpression>

namespace rv::shred {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString stripPath(const QString &path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

bool matchesMask(const QString &name, const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    mask, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == name.size();
}

} // namespace rv::shred

using namespace rv::shred;
namespace pf = rv::platform;

void TRVDirIterator::setDirectory(const QString &dir)
{
    FRootDirectory = dir;
    Reset();
}

void TRVDirIterator::setDirMask(const QString &mask)
{
    FDirMask = mask;
    Reset();
}

void TRVDirIterator::Reset()
{
    searchLevel.clear();
    if (FRootDirectory.isEmpty())
        return;
    Level start;
    start.parentDir = stripPath(FRootDirectory);
    start.items.append(QString());
    searchLevel.push_back(std::move(start));
}

void TRVDirIterator::pushListing(const QString &dir)
{
    Level level;
    level.parentDir = dir;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, QFile::encodeName(dir).constData()));
    QList<pf::FolderEntry> entries;
    if (fd.isValid())
        pf::listFolder(fd, entries);
    for (const pf::FolderEntry &e : entries) {
        if (e.type != pf::NodeKind::Folder)
            continue;
        if (!m_includeHidden && e.name.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(e.name);
        if (matchesMask(name, FDirMask))
            level.items.append(name);
    }
    searchLevel.push_back(std::move(level));
}

QString TRVDirIterator::Next()
{
    return FReverseFormat ? nextReverse() : nextForward();
}

QString TRVDirIterator::nextForward()
{
    while (!searchLevel.empty()) {
        Level &top = searchLevel.back();
        ++top.itemPos;
        if (top.itemPos >= top.items.size()) {
            searchLevel.pop_back();
            continue;
        }
        const QString p = top.items[top.itemPos].isEmpty()
                              ? top.parentDir
                              : joinPath(top.parentDir, top.items[top.itemPos]);
        pushListing(p);
        return stripPath(p);
    }
    return QString();
}

QString TRVDirIterator::nextReverse()
{
    for (;;) {
        if (searchLevel.empty())
            return QString();
        Level &top = searchLevel.back();
        ++top.itemPos;
        if (top.itemPos >= top.items.size()) {
            searchLevel.pop_back();
            if (searchLevel.empty())
                return QString();
            const Level &parent = searchLevel.back();
            const QString &item = parent.items[parent.itemPos];
            return stripPath(item.isEmpty() ? parent.parentDir : joinPath(parent.parentDir, item));
        }
        const QString &item = top.items[top.itemPos];
        pushListing(item.isEmpty() ? top.parentDir : joinPath(top.parentDir, item));
    }
}
