/*
 * Keeps a stack of levels, each holding a folder's matching subfolder names, listed once, and a
 * position in them. Reset seeds the stack with one level whose single empty item stands for the
 * start folder. Each step advances the top level's position, pushes a listing for the item it
 * reaches, and pops a level once its items run out. The forward walk returns a folder as soon as
 * its listing is pushed. The reverse walk keeps pushing and returns a folder only when the level
 * holding its subfolders is popped.
 */
#include "RVDirIterator.h"

#include "DirReader.h"
#include "FileAt.h"

namespace pf = rv::platform;

namespace {

// Drops one final "/" but the root's.
QByteArray stripPath(const QByteArray &path)
{
    if (path.size() > 1 && path.endsWith('/'))
        return path.left(path.size() - 1);
    return path;
}

} // namespace

namespace rv::shred {

rv::platform::NameMasks iteratorMasks(const QString &mask)
{
    return rv::platform::NameMasks(mask.isEmpty() ? QStringLiteral("*") : mask, false);
}

} // namespace rv::shred

void TRVDirIterator::setDirectory(const QString &dir)
{
    m_rootDirectory = dir;
    Reset();
}

void TRVDirIterator::setDirMask(const QString &mask)
{
    m_dirMask = mask;
    m_dirMasks = rv::shred::iteratorMasks(mask);
    Reset();
}

void TRVDirIterator::Reset()
{
    m_searchLevel.clear();
    if (m_rootDirectory.isEmpty())
        return;
    Level start;
    // Stripped here so that joinPath never sees a final "/": "/tmp/" becomes "/tmp", while "/"
    // stays "/".
    start.parentDir = stripPath(pf::nativePath(m_rootDirectory));
    start.items.emplace_back();
    m_searchLevel.push_back(std::move(start));
}

void TRVDirIterator::pushListing(const QByteArray &dir)
{
    Level level;
    level.parentDir = dir;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, dir.constData()));
    QList<pf::FolderEntry> entries;
    // A folder that cannot be opened still gets a level, just an empty one, so the walk returns it
    // with no subfolders.
    if (fd.isValid())
        pf::listFolder(fd, entries);
    for (pf::FolderEntry &e : entries) {
        if (e.type != pf::NodeKind::Folder)
            continue;
        if (!m_includeHidden && e.name.startsWith('.'))
            continue;
        if (m_dirMasks.matches(e.name))
            level.items.push_back(std::move(e.name));
    }
    m_searchLevel.push_back(std::move(level));
}

QByteArray TRVDirIterator::itemPath(const Level &level) const
{
    const QByteArray &item = level.items[size_t(level.itemPos)];
    return item.isEmpty() ? level.parentDir : pf::joinPath(level.parentDir, item);
}

QString TRVDirIterator::Next()
{
    return pf::displayName(nextPath());
}

QByteArray TRVDirIterator::nextPath()
{
    return m_reverseFormat ? nextReverse() : nextForward();
}

QByteArray TRVDirIterator::nextForward()
{
    while (!m_searchLevel.empty()) {
        Level &top = m_searchLevel.back();
        ++top.itemPos;
        if (size_t(top.itemPos) >= top.items.size()) {
            m_searchLevel.pop_back();
            continue;
        }
        const QByteArray p = itemPath(top);
        // The listing is pushed before the folder is returned, so the next call starts on its
        // first subfolder.
        pushListing(p);
        return stripPath(p);
    }
    return QByteArray();
}

QByteArray TRVDirIterator::nextReverse()
{
    for (;;) {
        if (m_searchLevel.empty())
            return QByteArray();
        Level &top = m_searchLevel.back();
        ++top.itemPos;
        if (size_t(top.itemPos) >= top.items.size()) {
            m_searchLevel.pop_back();
            if (m_searchLevel.empty())
                return QByteArray();
            // The popped level held this folder's subfolders, all of them already returned, so the
            // current item of the level below is due now. For the seed level's single item this is
            // the start folder, which therefore comes last.
            return stripPath(itemPath(m_searchLevel.back()));
        }
        pushListing(itemPath(top));
    }
}
