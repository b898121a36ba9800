#pragma once
// Large writes of one repeated block: the overwrite passes and the free-space fill write the
// same block again and again, and a device reached through direct I/O is only kept busy by
// requests larger than one such block. The block is handed to the system several times in one
// call (the same buffer in every slot of a vector write), so a write of many blocks costs no
// more memory than one block.
#include "FileAt.h"

namespace rv::platform {

// Writes 'length' bytes at 'offset' of 'fd' where byte i is block[i % blockSize], as few
// system calls as it takes (partial writes are continued at the right place in the block).
// Returns the bytes written, -1 on an error before the first byte; fewer than 'length' leave
// the reason in errno (ENOSPC for a write that returns 0). With direct I/O, 'block' must be
// aligned as that needs, and so must 'blockSize', 'offset' and 'length' except at the end of a
// file.
qint64 writeRepeatedAt(const Fd &fd, const char *block, qint64 blockSize, qint64 length,
                       qint64 offset);

} // namespace rv::platform
