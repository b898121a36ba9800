/*
 * Creates new folders and documents in a folder under the first free name among "name", "name
 * (2)", "name (3)" and so on. A folder is made directly, and the next variant is tried whenever
 * creation fails with EEXIST. A document is first written in full to a hidden part file, then
 * moved onto each candidate with a no-replace rename, so the name is claimed atomically; if no
 * rename succeeds, the part file is removed. freeItemName only checks names with statPath and
 * claims nothing. documentTemplates lists the template files on offer.
 */
#include "CreateItems.h"

#include "DirReader.h"
#include "FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using rv::platform::errorText;

namespace {

// Bounds every search loop below: candidates and part-file numbers run from 1 to 9999.
constexpr int kMaxNumber = 10000;

// The n-th candidate: n = 1 is the name itself.
QString numberedName(const QString &name, bool isFolder, int n)
{
    if (n == 1)
        return name;
    const QString number = QStringLiteral(" (%1)").arg(n);
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 marks a hidden name, not an extension: ".profile" becomes ".profile (2)", while
    // "Lettre.odt" becomes "Lettre (2).odt". Folders pass -1 and are never split.
    if (dot <= 0)   // no extension, or a name that is only ".something"
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

QByteArray inFolder(const QString &folder, const QString &name)
{
    return QFile::encodeName(QDir(folder).filePath(name));
}

// Writes 'content' to a new temporary file of 'folder' with the usual access, named
// ".rv-<pid>-<n>.part"; 0 (its path in 'part') or the error, nothing left behind.
int writePartFile(const QString &folder, const QByteArray &content, QByteArray *part)
{
    // The process id, in hex, keeps the part files of separate processes apart; n is written in
    // hex as well.
    const QString prefix = QStringLiteral(".rv-%1-").arg(rv::platform::processId(), 0, 16);
    int fd = -1;
    for (int n = 1; fd < 0 && n < kMaxNumber; ++n) {
        *part = inFolder(folder, prefix + QString::number(n, 16) + QStringLiteral(".part"));
        fd = rv::platform::createNewFile(*part);
        // Only EEXIST moves on to the next number; any other error is returned at once, read
        // straight from errno.
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = rv::platform::writeAll(fd, content.constData(), content.size());
    // The descriptor is always closed; a close error is reported only when the write itself
    // succeeded, so the first error wins.
    if (const int closeError = rv::platform::closeChecked(fd); error == 0)
        error = closeError;
    if (error != 0)
        rv::platform::removeFileAt(rv::platform::kWorkingFolder, part->constData());
    return error;
}

} // namespace

QString freeItemName(const QString &folder, const QString &name, bool isFolder)
{
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString candidate = numberedName(name, isFolder, n);
        rv::platform::NodeStat st;
        if (!rv::platform::statPath(inFolder(folder, candidate), st))
            return candidate;
    }
    // When all 9999 candidates are taken, the unchanged name comes back.
    return name;
}

CreatedItem createNewFolder(const QString &folder, const QString &name)
{
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString path = QDir(folder).filePath(numberedName(name, true, n));
        if (rv::platform::makeFolder(QFile::encodeName(path)))
            return {path, {}};
        // Any error other than EEXIST, such as a missing parent or no permission, ends the search.
        if (errno != EEXIST)
            return {{}, errorText(errno)};
    }
    return {{}, errorText(EEXIST)};
}

CreatedItem createNewDocument(const QString &folder, const QString &templatePath,
                              const QString &emptyName)
{
    QByteArray content;
    if (!templatePath.isEmpty()) {
        QFile source(templatePath);
        if (!source.open(QIODevice::ReadOnly))
            return {{}, source.errorString()};
        content = source.readAll();
        // readAll gives no failure of its own, so error() is checked after it.
        if (source.error() != QFileDevice::NoError)
            return {{}, source.errorString()};
    }
    const QString name = templatePath.isEmpty() ? emptyName : QFileInfo(templatePath).fileName();
    // Written aside first and renamed into place when complete, so that a crash never leaves
    // a truncated document under a name of its own.
    QByteArray part;
    if (const int error = writePartFile(folder, content, &part); error != 0)
        return {{}, errorText(error)};
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString path = QDir(folder).filePath(numberedName(name, false, n));
        if (rv::platform::renameNoReplace(rv::platform::kWorkingFolder, part.constData(),
                                          rv::platform::kWorkingFolder, QFile::encodeName(path).constData()))
            return {path, {}};
        // Only a taken name moves on to the next variant; any other error leaves the loop with
        // errno still set.
        if (errno != EEXIST)
            break;
    }
    // errno is saved before removeFileAt, which could overwrite it. After 9999 taken names it
    // holds EEXIST from the last attempt.
    const int error = errno;
    rv::platform::removeFileAt(rv::platform::kWorkingFolder, part.constData());
    return {{}, errorText(error)};
}

QStringList documentTemplates(const QString &templatesFolder)
{
    if (templatesFolder.isEmpty())
        return {};
    QStringList files;
    // Without QDir::Hidden, hidden files are left out; names are sorted without regard to case.
    const QFileInfoList entries = QDir(templatesFolder).entryInfoList(
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : entries)
        files << info.absoluteFilePath();
    return files;
}
