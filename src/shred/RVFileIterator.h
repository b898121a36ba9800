#pragma once
// Lists the entries of a folder, or with RecurseSubDirs of a whole tree folder by folder in
// pre-order (the start folder's entries first, then each subfolder's before those of its
// own subfolders). Every entry matching FileMask is returned, hidden ones included; folders
// only with IncludeDirNames. Subfolders are entered under the rules of TRVDirIterator
// (hidden ones only with setIncludeHiddenDirs(true); links never followed).
#include "RVDirIterator.h"

#include <QString>
#include <QStringList>

class TRVFileIterator
{
public:
    TRVFileIterator() = default;

    QString directory() const { return FRootDirectory; }
    void setDirectory(const QString &dir);
    QString fileMask() const { return FFileMask; }
    // A mask with a folder part ("/tmp/*.log") moves that part into Directory.
    void setFileMask(const QString &mask);
    bool sorted() const { return FSorted; }
    void setSorted(bool sorted);
    bool recurseSubDirs() const { return FRecurseSubDirs; }
    void setRecurseSubDirs(bool recurse) { FRecurseSubDirs = recurse; }
    bool omitStartDirPrefix() const { return FOmitStartDirPrefix; }
    void setOmitStartDirPrefix(bool omit) { FOmitStartDirPrefix = omit; }
    bool includeDirNames() const { return FIncludeDirNames; }
    void setIncludeDirNames(bool include) { FIncludeDirNames = include; }
    bool includeHiddenDirs() const { return dirIterator.includeHiddenDirs(); }
    void setIncludeHiddenDirs(bool include) { dirIterator.setIncludeHiddenDirs(include); }

    void Reset();
    // The next path, or an empty text at the end.
    QString Next();

private:
    void readFolder(const QString &dir);
    QString shown(const QString &path) const;

    QString currDir;
    QStringList currDirsFiles;
    int currFileIdx = 0;
    TRVDirIterator dirIterator;
    QString FRootDirectory = QStringLiteral(".");
    QString FFileMask = QStringLiteral("*.*");
    bool FSorted = false;
    bool FRecurseSubDirs = false;
    bool FOmitStartDirPrefix = false;
    bool FIncludeDirNames = false;
};
