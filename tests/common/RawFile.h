#pragma once
// Reading a test file by its raw path bytes: QFile would lose a name that is not UTF-8.
#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace rvtest {

// The whole content of 'path'; empty when it cannot be opened.
inline QByteArray readRawFile(const QByteArray &path)
{
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    ::close(fd);
    return data;
}

} // namespace rvtest
