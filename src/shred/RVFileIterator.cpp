/*
 * Hands out paths folder by folder. The current folder's matching names are read into a list,
 * sorted if asked, and given out one per Next(). When that list runs out and recursion is on, a
 * forward TRVDirIterator over the same start folder supplies the next folder to read. Reset reads
 * the start folder first, and its entries are the first paths returned.
 */
#include "RVFileIterator.h"

#include "DirReader.h"
#include "FileAt.h"

#include <algorithm>

namespace pf = rv::platform;

void TRVFileIterator::setDirectory(const QString &dir)
{
    m_rootDirectory = dir;
    Reset();
}

void TRVFileIterator::setFileMask(const QString &mask)
{
    const qsizetype slash = mask.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        m_rootDirectory = slash == 0 ? QStringLiteral("/") : mask.left(slash);
        m_fileMask = mask.mid(slash + 1);
    } else {
        m_fileMask = mask;
    }
    m_fileMasks = rv::shred::iteratorMasks(m_fileMask);
    Reset();
}

void TRVFileIterator::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (m_sorted)
        sortNames();
}

// Case-insensitive on the names as they are shown.
void TRVFileIterator::sortNames()
{
    std::sort(m_currDirsFiles.begin(), m_currDirsFiles.end(), [](const QByteArray &a, const QByteArray &b) {
        return QString::compare(pf::displayName(a), pf::displayName(b), Qt::CaseInsensitive) < 0;
    });
}

void TRVFileIterator::Reset()
{
    // Forced to forward order so that each folder's entries come before those of its subfolders.
    m_dirIterator.setReverseFormat(false);
    m_dirIterator.setDirectory(m_rootDirectory);
    // The first path is the start folder itself; an empty directory yields an empty path, leaving
    // nothing to return.
    readFolder(m_dirIterator.nextPath());
}

void TRVFileIterator::readFolder(const QByteArray &dir)
{
    m_currDirsFiles.clear();
    m_currFileIdx = 0;
    m_currDir = dir;
    if (dir.isEmpty())
        return;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, dir.constData()));
    QList<pf::FolderEntry> entries;
    if (fd.isValid())
        pf::listFolder(fd, entries);
    for (pf::FolderEntry &e : entries) {
        if (e.type == pf::NodeKind::Folder && !m_includeDirNames)
            continue;
        if (m_fileMasks.matches(e.name))
            m_currDirsFiles.push_back(std::move(e.name));
    }
    if (m_sorted)
        sortNames();
}

QByteArray TRVFileIterator::shown(const QByteArray &path) const
{
    if (!m_omitStartDirPrefix)
        return path;
    // With start folder "/tmp", the path "/tmp/a/x" is shown as "a/x".
    QByteArray rest = path.mid(pf::nativePath(m_rootDirectory).size());
    if (rest.startsWith('/'))
        rest.remove(0, 1);
    return rest.isEmpty() ? QByteArrayLiteral("ZZZZ") : rest;
}

QString TRVFileIterator::Next()
{
    for (;;) {
        if (m_currFileIdx < m_currDirsFiles.size())
            return pf::displayName(shown(pf::joinPath(m_currDir, m_currDirsFiles[m_currFileIdx++])));
        // Without recursion, or after the end cleared m_currDir, every later call returns the
        // empty end text again.
        if (!m_recurseSubDirs || m_currDir.isEmpty())
            return QString();
        const QByteArray next = m_dirIterator.nextPath();
        if (next.isEmpty()) {
            m_currDir.clear();
            m_currDirsFiles.clear();
            return QString();
        }
        readFolder(next);
    }
}
