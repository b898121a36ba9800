/*
 * Computes CRC-32, MD5 and SHA-512 together, either over bytes in memory on one thread or over a
 * file read once. For a file, the calling thread opens it through the platform layer and reads 1
 * MiB blocks at growing offsets into a BlockRing. Three worker threads each feed every block, in
 * order, to one DigestState. The ring's mutex and condition variable carry every hand-off: the
 * reader waits for a free slot, and the workers wait for a published block or for close(). The
 * digests are finished into text only after all workers are joined, and only if nothing failed and
 * nothing was cancelled.
 */
#include "FileDigests.h"

#include "FileAt.h"
#include "FileRead.h"

#include <QElapsedTimer>
#include <QFile>

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kBlockSize = 1 << 20;
// Eight 1 MiB slots keep the ring at 8 MiB, and the fastest digest can run at most eight blocks
// ahead of the slowest.
constexpr int kRingBlocks = 8;
constexpr int kDigestCount = 3;

// One running digest: fed blocks in order, finished once into its bytes.
class DigestState
{
public:
    virtual ~DigestState() = default;
    virtual void update(const char *data, size_t length) = 0;
    virtual QByteArray finish() = 0;
};

class Crc32State final : public DigestState
{
public:
    void update(const char *data, size_t length) override
    {
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), length);
    }
    QByteArray finish() override
    {
        QByteArray out(4, Qt::Uninitialized);
        for (int i = 0; i < 4; ++i)
            out[i] = char((m_crc >> (24 - 8 * i)) & 0xff);
        return out;
    }

private:
    // crc32_z with no data returns zlib's starting CRC value.
    uLong m_crc = crc32_z(0, nullptr, 0);
};

class EvpState final : public DigestState
{
public:
    // Each state owns its context from construction to destruction; storeTexts() calls finish()
    // once per state.
    explicit EvpState(const EVP_MD *md) : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, md, nullptr); }
    ~EvpState() override { EVP_MD_CTX_free(m_ctx); }
    void update(const char *data, size_t length) override { EVP_DigestUpdate(m_ctx, data, length); }
    QByteArray finish() override
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_ctx, out, &length);
        return QByteArray(reinterpret_cast<const char *>(out), int(length));
    }

private:
    EVP_MD_CTX *m_ctx;
};

std::array<std::unique_ptr<DigestState>, kDigestCount> makeStates()
{
    // The order matters, because storeTexts() reads index 0 as CRC-32, index 1 as MD5 and index 2
    // as SHA-512.
    return {std::make_unique<Crc32State>(), std::make_unique<EvpState>(EVP_md5()),
            std::make_unique<EvpState>(EVP_sha512())};
}

void storeTexts(FileDigests &result, std::array<std::unique_ptr<DigestState>, kDigestCount> &states)
{
    result.crc32 = digestText(states[0]->finish());
    result.md5 = digestText(states[1]->finish());
    result.sha512 = digestText(states[2]->finish());
    result.ok = true;
}

// The ring shared by the reader and the three digest threads. Block n lives in slot
// n % kRingBlocks; the reader may fill block n once every digest has taken block
// n - kRingBlocks.
class BlockRing
{
public:
    BlockRing() : m_buffers(kRingBlocks, std::vector<char>(kBlockSize)) {}

    char *slot(qint64 block) { return m_buffers[size_t(block % kRingBlocks)].data(); }

    // Reader: waits until block 'block' may be filled.
    void waitFree(qint64 block)
    {
        std::unique_lock lock(m_mutex);
        // m_consumed holds the next block each digest needs, so block 8 waits until all three have
        // taken block 0 (8 - 1 < 8).
        m_changed.wait(lock, [&] { return block - slowest() < kRingBlocks; });
    }
    // Reader: block number m_produced now holds 'length' bytes.
    void publish(qint64 length)
    {
        {
            std::lock_guard lock(m_mutex);
            // The length is written under the lock before m_produced moves, so a worker that sees
            // the block also sees its length, which is shorter for the last block.
            m_lengths[size_t(m_produced % kRingBlocks)] = length;
            ++m_produced;
        }
        m_changed.notify_all();
    }
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }
    // Digest 'who': feeds every block to 'state' until the ring is closed and drained.
    void consume(int who, DigestState &state)
    {
        for (qint64 block = 0;; ++block) {
            qint64 length = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return block < m_produced || m_closed; });
                // The worker ends once the ring is closed and every published block is taken;
                // after a cancel or a read error, blocks already published are still digested.
                if (block >= m_produced)
                    return;
                length = m_lengths[size_t(block % kRingBlocks)];
            }
            // The slot is read outside the lock; the reader cannot refill it until this digest's
            // count moves past the block.
            state.update(slot(block), size_t(length));
            {
                std::lock_guard lock(m_mutex);
                m_consumed[size_t(who)] = block + 1;
            }
            m_changed.notify_all();
        }
    }

private:
    qint64 slowest() const
    {
        qint64 least = m_consumed[0];
        for (qint64 c : m_consumed)
            least = std::min(least, c);
        return least;
    }

    std::vector<std::vector<char>> m_buffers;
    std::array<qint64, kRingBlocks> m_lengths{};
    std::array<qint64, kDigestCount> m_consumed{};
    qint64 m_produced = 0;
    bool m_closed = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

QString digestText(const QByteArray &digest)
{
    // Two hex digits per byte: 4 CRC bytes give 8 digits, 16 MD5 bytes give 32 and 64 SHA-512
    // bytes give 128.
    return QString::fromLatin1(digest.toHex().toUpper());
}

FileDigests computeDigests(const QByteArray &data)
{
    FileDigests result;
    auto states = makeStates();
    for (auto &state : states)
        state->update(data.constData(), size_t(data.size()));
    result.bytes = data.size();
    storeTexts(result, states);
    return result;
}

FileDigests computeFileDigests(const QByteArray &path, const std::atomic<bool> &cancel,
                               const std::function<void(qint64, qint64)> &progress)
{
    using namespace rv::platform;
    FileDigests result;
    qint64 size = 0;
    const Fd fd = openRegularForRead(path, &size);
    if (!fd.isValid()) {
        result.error = QFile::decodeName(path) + QStringLiteral("\u00a0: ") + errorText();
        return result;
    }
    auto states = makeStates();
    BlockRing ring;
    std::vector<std::thread> workers;
    // The workers hold references to ring and states, so both must outlive the joins below.
    for (int i = 0; i < kDigestCount; ++i)
        workers.emplace_back([&ring, &states, i] { ring.consume(i, *states[size_t(i)]); });

    QElapsedTimer sinceReport;
    sinceReport.start();
    for (qint64 block = 0;; ++block) {
        // Cancel is checked once per block, so it takes effect after at most one more read.
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        ring.waitFree(block);
        // result.bytes is both the file offset and the running total, so block n is read at n MiB.
        const qint64 got = readAt(fd, ring.slot(block), kBlockSize, result.bytes);
        if (got < 0) {
            result.error = QFile::decodeName(path) + QStringLiteral("\u00a0: ") + errorText();
            break;
        }
        // A read of zero bytes ends the file; an empty file therefore gets the digests of no data.
        if (got == 0)
            break;
        ring.publish(got);
        result.bytes += got;
        if (progress && sinceReport.elapsed() >= 100) {
            // The total is never below what has been read, so a file that grows during the read
            // never shows more than complete.
            progress(result.bytes, std::max(size, result.bytes));
            sinceReport.restart();
        }
    }
    // close() runs on every exit from the loop; otherwise workers waiting for a block would never
    // return and join() would block.
    ring.close();
    for (auto &worker : workers)
        worker.join();
    // After a cancel or an error, ok stays false and the digest texts stay empty.
    if (!result.cancelled && result.error.isEmpty())
        storeTexts(result, states);
    return result;
}

QString matchingDigest(const FileDigests &digests, const QString &text)
{
    // Spaces are removed everywhere and other whitespace only at the ends, so "1a2b 3c4d" matches
    // a CRC of "1A2B3C4D".
    QString wanted = text;
    wanted.remove(QLatin1Char(' '));
    wanted = wanted.trimmed().toUpper();
    // An empty entry or failed digests give no match, so empty digest fields are never reported as
    // matching.
    if (wanted.isEmpty() || !digests.ok)
        return {};
    if (wanted == digests.crc32)
        return QStringLiteral("CRC32");
    if (wanted == digests.md5)
        return QStringLiteral("MD5");
    if (wanted == digests.sha512)
        return QStringLiteral("SHA-512");
    return {};
}
