#pragma once
// Small helpers to build and compare folder trees in the transfer tests.
#include <QtTest>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

// Writes 'content' to 'path' (native bytes), creating the parent folders, and dates it.
inline void writeFile(const QByteArray &path, const QByteArray &content, time_t mtime = 1000000000)
{
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, content.constData(), content.size()), ssize_t(content.size()));
    ::close(fd);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

inline QByteArray readFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    QFile f;
    f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    return f.readAll();
}

// Removes a tree, names that are not UTF-8 and paths beyond PATH_MAX included (QDir reaches
// neither; rm walks by descriptors).
inline void removeTree(const QByteArray &root)
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), QFile::decodeName(root)});
}

inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Every entry below 'root' as "relative path" → "kind:mode:mtime:content or link target".
inline void snapshotInto(const QByteArray &root, const QByteArray &rel, QMap<QByteArray, QByteArray> &out)
{
    const QByteArray dirPath = rel.isEmpty() ? root : root + '/' + rel;
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray relPath = rel.isEmpty() ? name : rel + '/' + name;
        const QByteArray full = root + '/' + relPath;
        struct stat st;
        ::lstat(full.constData(), &st);
        QByteArray value = QByteArray::number(st.st_mode & 07777, 8) + ':';
        if (S_ISDIR(st.st_mode)) {
            out[relPath] = "dir:" + value;
            snapshotInto(root, relPath, out);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.constData(), target, sizeof target);
            out[relPath] = "link:" + QByteArray(target, n);
        } else {
            out[relPath] = "file:" + value + QByteArray::number(qint64(st.st_mtime)) + ':'
                + readFile(full);
        }
    }
    ::closedir(dir);
}

inline QMap<QByteArray, QByteArray> snapshot(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> out;
    snapshotInto(root, {}, out);
    return out;
}

inline bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Names left behind by an interrupted copy.
inline QList<QByteArray> partFiles(const QByteArray &root)
{
    QList<QByteArray> parts;
    const auto all = snapshot(root);
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.key().contains(".part"))
            parts.append(it.key());
    }
    return parts;
}

} // namespace fixture
