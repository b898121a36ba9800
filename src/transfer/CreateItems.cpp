#include "CreateItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxNumber = 10000;

QString systemErrorText(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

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
        struct stat st;
        if (::lstat(inFolder(folder, candidate).constData(), &st) != 0)
            return candidate;
    }
    return name;
}

CreatedItem createNewFolder(const QString &folder, const QString &name)
{
    for (int n = 1; n < kMaxNumber; ++n) {
        const QString path = QDir(folder).filePath(numberedName(name, true, n));
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return {path, {}};
        if (errno != EEXIST)
            return {{}, systemErrorText(errno)};
    }
    return {{}, systemErrorText(EEXIST)};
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
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {{}, systemErrorText(errno)};
        for (qsizetype done = 0; done < content.size();) {
            const ssize_t w = ::write(fd, content.constData() + done, size_t(content.size() - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(native.constData());
                return {{}, systemErrorText(error)};
            }
            done += w;
        }
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(native.constData());
            return {{}, systemErrorText(error)};
        }
        return {path, {}};
    }
    return {{}, systemErrorText(EEXIST)};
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
