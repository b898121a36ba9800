#include "CreateItems.h"

#include "DirReader.h"
#include "FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using rv::platform::errorText;

namespace {

constexpr int kMaxNumber = 10000;

// The n-th candidate: n = 1 is the name itself.
QString numberedName(const QString &name, bool isFolder, int n)
{
    if (n == 1)
        return name;
    const QString number = QStringLiteral(" (%1)").arg(n);
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)   // no extension, or a name that is only ".something"
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

QByteArray inFolder(const QString &folder, const QString &name)
{
    return QFile::encodeName(QDir(folder).filePath(name));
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
    return name;
}

CreatedItem createNewFolder(const QString &folder, const QString &name)
{
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString path = QDir(folder).filePath(numberedName(name, true, n));
        if (rv::platform::makeFolder(QFile::encodeName(path)))
            return {path, {}};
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
        if (source.error() != QFileDevice::NoError)
            return {{}, source.errorString()};
    }
    const QString name = templatePath.isEmpty() ? emptyName : QFileInfo(templatePath).fileName();
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString path = QDir(folder).filePath(numberedName(name, false, n));
        const QByteArray native = QFile::encodeName(path);
        const int fd = rv::platform::createNewFile(native);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {{}, errorText(errno)};
        int error = rv::platform::writeAll(fd, content.constData(), content.size());
        if (const int closeError = rv::platform::closeChecked(fd); error == 0)
            error = closeError;
        if (error != 0) {
            rv::platform::removeFileAt(rv::platform::kWorkingFolder, native.constData());
            return {{}, errorText(error)};
        }
        return {path, {}};
    }
    return {{}, errorText(EEXIST)};
}

QStringList documentTemplates(const QString &templatesFolder)
{
    if (templatesFolder.isEmpty())
        return {};
    QStringList files;
    const QFileInfoList entries = QDir(templatesFolder).entryInfoList(
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : entries)
        files << info.absoluteFilePath();
    return files;
}
