#pragma once
// Small helpers to build and compare folder trees in the transfer tests.
#include <QtTest>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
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

// A tmpfs mounted for the test's lifetime; isValid() is false when we may not mount.
class TmpfsMount
{
public:
    explicit TmpfsMount(const char *options)
    {
        if (::geteuid() == 0 && m_dir.isValid()
            && ::mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options) == 0)
            m_mounted = true;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    bool isValid() const { return m_mounted; }
    QByteArray path() const { return m_dir.path().toLocal8Bit(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A FAT volume (a loop device on an image inside the test's sandbox, mounted through FUSE) for
// the time of a test: a volume that folds case and keeps no permissions or owners. Needs root
// and the mkfs.vfat, losetup and fusefat programs; whyNot() says what is missing.
class FatVolume
{
public:
    FatVolume()
    {
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("a FAT volume needs root (loop device, mount)");
            return;
        }
        for (const char *tool : {"mkfs.vfat", "losetup", "fusefat"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
                && QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")}).isEmpty()) {
                m_whyNot = QStringLiteral("%1 is not installed (packages dosfstools, fusefat)").arg(QLatin1String(tool));
                return;
            }
        }
        const QString image = m_dir.filePath(QStringLiteral("fat.img"));
        const QString mountPoint = m_dir.filePath(QStringLiteral("volume"));
        QDir().mkpath(mountPoint);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024))
            return;
        file.close();
        if (run(QStringLiteral("mkfs.vfat"), {image}).isNull())
            return;
        m_device = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}).trimmed();
        if (m_device.isEmpty())
            return;
        if (run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), m_device, mountPoint}).isNull())
            return;
        m_path = QFile::encodeName(mountPoint);
    }
    ~FatVolume()
    {
        if (!m_path.isEmpty() && ::umount2(m_path.constData(), 0) != 0)
            ::umount2(m_path.constData(), MNT_DETACH);
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    bool isValid() const { return !m_path.isEmpty(); }
    QString whyNot() const { return m_whyNot.isEmpty() ? QStringLiteral("the FAT volume could not be made") : m_whyNot; }
    QByteArray path() const { return m_path; }

private:
    // The program's output, or a null text when it failed.
    static QString run(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(process.readAllStandardOutput()) + QStringLiteral(" ");
    }

    QTemporaryDir m_dir;
    QString m_device;
    QString m_whyNot;
    QByteArray m_path;
};

} // namespace fixture
