#pragma once
// Small trees for the search tests: "d/" a folder, "d/f:12" a file of 12 bytes, "l->target"
// a symbolic link. Names are bytes: an entry may hold any byte but "/" and NUL.
#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rvtest {

// Creates every missing folder of 'path' up to its last "/", by bytes.
inline bool makeParents(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        if (::mkdir(path.left(slash).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

inline bool makeEntry(const QByteArray &root, const QByteArray &entry)
{
    const QByteArray base = root.endsWith('/') ? root : root + '/';
    if (const qsizetype arrow = entry.indexOf("->"); arrow > 0) {
        const QByteArray link = base + entry.left(arrow);
        return makeParents(link) && ::symlink(entry.mid(arrow + 2).constData(), link.constData()) == 0;
    }
    QByteArray path = entry;
    qint64 size = 0;
    if (const qsizetype colon = entry.lastIndexOf(':'); colon > 0 && !entry.endsWith('/')) {
        path = entry.left(colon);
        size = entry.mid(colon + 1).toLongLong();
    }
    const QByteArray full = base + path;
    if (!makeParents(full))
        return false;
    if (entry.endsWith('/'))
        return true;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = size == 0 || ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

inline bool makeTree(const QString &root, const QList<QByteArray> &entries)
{
    for (const QByteArray &entry : entries) {
        if (!makeEntry(QFile::encodeName(root), entry))
            return false;
    }
    return true;
}

} // namespace rvtest
