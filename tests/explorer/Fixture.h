/*
 * Builds and inspects small trees for the explorer tests through POSIX calls on raw byte paths, so
 * names need not be UTF-8. make turns each entry string into a symbolic link, a folder or a sized
 * file under a root, in list order, so a folder's entry must come before the entries inside it.
 * exists, sizeOf and setMtime look at or change one path without following a final symbolic link.
 */
#pragma once
// Small trees for the explorer tests, made by raw bytes so names need not be UTF-8.
#include "DirReader.h"

#include <QByteArrayList>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

// "d/" = folder, "l->t" = symbolic link, "name:N" = file of N bytes.
inline void make(const QByteArray &root, const QByteArrayList &entries)
{
    using rv::platform::joinPath;
    for (const QByteArray &item : entries) {
        const int arrow = item.indexOf("->");
        if (arrow > 0) {
            // The target text after the arrow is stored as given, so it may be relative to the
            // link's folder or name nothing at all.
            QVERIFY(::symlink(item.mid(arrow + 2).constData(), joinPath(root, item.left(arrow)).constData()) == 0);
        } else if (item.endsWith('/')) {
            QVERIFY(::mkdir(joinPath(root, item.chopped(1)).constData(), 0755) == 0);
        } else {
            const int colon = item.lastIndexOf(':');
            const int fd = ::open(joinPath(root, item.left(colon)).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            // The name ends at the last colon, so "a:b:3" makes a file "a:b"; ftruncate fills the
            // new empty file with 3 zero bytes.
            QVERIFY(::ftruncate(fd, item.mid(colon + 1).toLongLong()) == 0);
            ::close(fd);
        }
    }
}

inline bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

inline qint64 sizeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_size : -1;
}

inline void setMtime(const QByteArray &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace fixture
