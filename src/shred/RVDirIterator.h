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
// Paths go through QString: a name that is not valid UTF-8, or a tree deeper than the
// system's path limit, needs the descriptor-based walk of the engines (FileAt.h).
#include <QString>
#include <QStringList>

#include <vector>

namespace rv::shred {

// Path rules shared by both iterators.
QString joinPath(const QString &folder, const QString &name);
QString stripPath(const QString &path);
// True when 'name' matches a mask such as "*.*", "*.txt", "a?c" (case-insensitive; "*.*"
// matches every name, dot or not).
bool matchesMask(const QString &name, const QString &mask);

} // namespace rv::shred

class TRVDirIterator
{
public:
    TRVDirIterator() = default;

    QString directory() const { return FRootDirectory; }
    void setDirectory(const QString &dir);
    QString dirMask() const { return FDirMask; }
    void setDirMask(const QString &mask);
    bool reverseFormat() const { return FReverseFormat; }
    void setReverseFormat(bool reverse) { FReverseFormat = reverse; }
    bool includeHiddenDirs() const { return m_includeHidden; }
    void setIncludeHiddenDirs(bool include) { m_includeHidden = include; }

    void Reset();
    // The next folder, or an empty text when the walk is over.
    QString Next();

private:
    struct Level
    {
        QStringList items;
        int itemPos = -1;
        QString parentDir;
    };
    void pushListing(const QString &dir);
    QString nextForward();
    QString nextReverse();

    std::vector<Level> searchLevel;
    QString FRootDirectory;
    QString FDirMask = QStringLiteral("*.*");
    bool FReverseFormat = false;
    bool m_includeHidden = false;
};
