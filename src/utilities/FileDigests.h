#pragma once
// CRC-32, MD5 and SHA-512 of one file in a single read. GUI-free: QtCore, the platform layer,
// zlib and OpenSSL.
//
// Strategy: the calling thread reads the file into a small ring of blocks; three worker
// threads, one per digest, each take every block in order. A block is refilled only once all
// three have taken it, so memory stays at the ring's size whatever the file's size, and the
// whole run lasts about as long as the slowest digest alone.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

struct FileDigests
{
    bool ok = false;
    bool cancelled = false;
    QString error;          // when !ok and !cancelled: the file's path and the OS reason
    qint64 bytes = 0;       // bytes read
    QString crc32;          // 8 upper-case hexadecimal digits, most significant byte first
    QString md5;            // 32 digits
    QString sha512;         // 128 digits
};

// The digest bytes in order, two upper-case hexadecimal digits each.
QString digestText(const QByteArray &digest);

// Reads 'path' (its bytes; links followed; only a regular file) once and returns its three
// digests. 'progress' is called on the calling thread with the bytes read so far and the
// file's size, at most about ten times a second. Stops soon after 'cancel' becomes true
// (cancelled set, no digests). Never throws. Blocks the calling thread: run it on a worker.
FileDigests computeFileDigests(const QByteArray &path, const std::atomic<bool> &cancel,
                               const std::function<void(qint64 done, qint64 total)> &progress = {});

// The three digests of bytes already in memory (the same code as for a file).
FileDigests computeDigests(const QByteArray &data);

// Which of the three digests 'text' (spaces and case ignored) matches: "CRC32", "MD5",
// "SHA-512", or an empty text when none.
QString matchingDigest(const FileDigests &digests, const QString &text);
