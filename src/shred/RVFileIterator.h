#pragma once
// Lists the entries of a folder, or with RecurseSubDirs of a whole tree folder by folder in
// pre-order (the start folder's entries first, then each subfolder's before those of its
// own subfolders). Every entry matching FileMask is returned, hidden ones included; folders
// only with IncludeDirNames. Subfolders are entered under the rules of TRVDirIterator
// (hidden ones only with setIncludeHiddenDirs(true); links never followed). The mask is
// compiled once when set (rv::shred::iteratorMasks).
#include "RVDirIterator.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TRVFileIterator
{
public:
    TRVFileIterator() = default;

    QString directory() const { return m_rootDirectory; }
    void setDirectory(const QString &dir);
    QString fileMask() const { return m_fileMask; }
    // A mask with a folder part ("/tmp/*.log") moves that part into Directory.
    void setFileMask(const QString &mask);
    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    bool recurseSubDirs() const { return m_recurseSubDirs; }
    void setRecurseSubDirs(bool recurse) { m_recurseSubDirs = recurse; }
    bool omitStartDirPrefix() const { return m_omitStartDirPrefix; }
    void setOmitStartDirPrefix(bool omit) { m_omitStartDirPrefix = omit; }
    bool includeDirNames() const { return m_includeDirNames; }
    void setIncludeDirNames(bool include) { m_includeDirNames = include; }
    bool includeHiddenDirs() const { return m_dirIterator.includeHiddenDirs(); }
    void setIncludeHiddenDirs(bool include) { m_dirIterator.setIncludeHiddenDirs(include); }

    void Reset();
    // The next path, or an empty text at the end.
    QString Next();

private:
    void readFolder(const QByteArray &dir);
    void sortNames();
    QByteArray shown(const QByteArray &path) const;

    QByteArray m_currDir;
    std::vector<QByteArray> m_currDirsFiles;
    size_t m_currFileIdx = 0;
    TRVDirIterator m_dirIterator;
    QString m_rootDirectory = QStringLiteral(".");
    QString m_fileMask = QStringLiteral("*.*");
    rv::platform::NameMasks m_fileMasks = rv::shred::iteratorMasks(m_fileMask);
    bool m_sorted = false;
    bool m_recurseSubDirs = false;
    bool m_omitStartDirPrefix = false;
    bool m_includeDirNames = false;
};
