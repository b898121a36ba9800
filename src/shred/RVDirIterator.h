#pragma once
// Walks the folders of a tree, one path per Next(), in pre-order (a folder before its
// subfolders) or, with ReverseFormat, in post-order (every folder after all of its subfolders,
// the start folder last). Paths use "/"; a start folder given with a final "/" comes back
// without it, except the root "/" itself.
//
// Each level is listed once, when the walk enters it, so entries renamed or deleted while
// walking do not disturb it. A folder that cannot be listed yields no subfolders; the
// iterator never reports an error. Links are never followed: a link to a folder is not a
// folder here. Hidden subfolders (names starting with ".") are skipped unless
// setIncludeHiddenDirs(true).
//
// Paths are kept as the bytes the file system holds and decoded only for Next(); a tree
// deeper than the system's path limit needs the descriptor-based walk of the engines
// (TreeWalk.h).
#include "NameMasks.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace rv::shred {

// The iterators' masks: the search's mask syntax (NameMasks, no automatic wildcards:
// "*.*", "*.txt", "a?c", lists cut at ";"), an empty mask matching every name.
rv::platform::NameMasks iteratorMasks(const QString &mask);

} // namespace rv::shred

class TRVDirIterator
{
public:
    TRVDirIterator() = default;

    QString directory() const { return m_rootDirectory; }
    void setDirectory(const QString &dir);
    QString dirMask() const { return m_dirMask; }
    void setDirMask(const QString &mask);
    bool reverseFormat() const { return m_reverseFormat; }
    void setReverseFormat(bool reverse) { m_reverseFormat = reverse; }
    bool includeHiddenDirs() const { return m_includeHidden; }
    void setIncludeHiddenDirs(bool include) { m_includeHidden = include; }

    void Reset();
    // The next folder, or an empty text when the walk is over.
    QString Next();
    // The same as the bytes of its path.
    QByteArray nextPath();

private:
    struct Level
    {
        std::vector<QByteArray> items;   // an empty name stands for 'parentDir' itself
        int itemPos = -1;
        QByteArray parentDir;
    };
    void pushListing(const QByteArray &dir);
    QByteArray itemPath(const Level &level) const;
    QByteArray nextForward();
    QByteArray nextReverse();

    std::vector<Level> m_searchLevel;
    QString m_rootDirectory;
    QString m_dirMask = QStringLiteral("*.*");
    rv::platform::NameMasks m_dirMasks = rv::shred::iteratorMasks(m_dirMask);
    bool m_reverseFormat = false;
    bool m_includeHidden = false;
};
