#include "RepeatedWrite.h"

#include <cerrno>
#include <climits>
#include <sys/uio.h>

#include <array>

namespace rv::platform {

qint64 writeRepeatedAt(const Fd &fd, const char *block, qint64 blockSize, qint64 length,
                       qint64 offset)
{
    if (blockSize <= 0 || length <= 0)
        return 0;
    // Longer lengths take several calls; each call is still many blocks long.
    constexpr int slotCount = 64;
    static_assert(slotCount <= IOV_MAX);
    std::array<iovec, slotCount> slotList;
    qint64 done = 0;
    while (done < length) {
        // The first slot starts where the last write stopped inside the block.
        qint64 left = length - done;
        qint64 phase = done % blockSize;
        int count = 0;
        while (left > 0 && count < slotCount) {
            const qint64 part = qMin(blockSize - phase, left);
            slotList[size_t(count++)] = {const_cast<char *>(block + phase), size_t(part)};
            left -= part;
            phase = 0;
        }
        const ssize_t n = ::pwritev(fd.get(), slotList.data(), count, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0) {
            errno = ENOSPC;   // nothing more fits
            break;
        }
        done += n;
    }
    return done;
}

} // namespace rv::platform
