#include "Shredder.h"

#include "DirReader.h"
#include "RepeatedWrite.h"
#include "SubstituteParams.h"
#include "ThumbnailFiles.h"
#include "TreeWalk.h"

#include <QFile>
#include <QLocale>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pf = rv::platform;

namespace {

const int kPassTable[6] = {-1, -1, 3, 3, 7, 35};

// Passes 5 to 31 of the Gutmann method, three bytes each.
const unsigned char kGutmann[27][3] = {
    {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92},
    {0x24, 0x92, 0x49}, {0x00, 0x00, 0x00}, {0x11, 0x11, 0x11}, {0x22, 0x22, 0x22},
    {0x33, 0x33, 0x33}, {0x44, 0x44, 0x44}, {0x55, 0x55, 0x55}, {0x66, 0x66, 0x66},
    {0x77, 0x77, 0x77}, {0x88, 0x88, 0x88}, {0x99, 0x99, 0x99}, {0xAA, 0xAA, 0xAA},
    {0xBB, 0xBB, 0xBB}, {0xCC, 0xCC, 0xCC}, {0xDD, 0xDD, 0xDD}, {0xEE, 0xEE, 0xEE},
    {0xFF, 0xFF, 0xFF}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
    {0x6D, 0xB6, 0xDB}, {0xB6, 0xDB, 0x6D}, {0xDB, 0x6D, 0xB6}};

// The long name a file takes before its removal: 245 letters, a point and three letters, so
// that the name's old length leaves no trace in the folder's entry.
constexpr qint64 kLongNameLength = 249;


// 1 January 1980, midnight, local time: the date every shredded entry ends with.
qint64 shredEpochSeconds()
{
    return QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

QString decoded(const QByteArray &path)
{
    return QFile::decodeName(path);
}

bool isWalkableName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != "..";
}

} // namespace

QString ShredMethodTitle(TShredMethod method)
{
    switch (method) {
    case smZero: return QStringLiteral("Zeros");
    case smPseudorandom: return QStringLiteral("Pseudorandom data");
    case smRCMP: return QStringLiteral("RCMP (DSX)");
    case smUSDOD_E: return QStringLiteral("US DoD 5220.22-M (E)");
    case smUSDOD_ECE: return QStringLiteral("US DoD 5220.22-M (ECE)");
    case smGutmann: return QStringLiteral("Gutmann (35 pass)");
    }
    return QString();
}

int ShredMethodPasses(TShredMethod method, int intPasses)
{
    const int index = int(method);
    if (index < 0 || index > 5)
        return intPasses;
    return kPassTable[index] < 0 ? intPasses : kPassTable[index];
}

quint32 ShredRandom::clockSeed()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return quint32(quint64(ticks));
}

TShredder::TShredder()
    : m_random(ShredRandom::clockSeed()),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_decimal(QLocale::system().decimalPoint().isEmpty()
                    ? QLatin1Char('.')
                    : QLocale::system().decimalPoint().at(0))
{
}

char *TShredder::passBlock(qint64 size)
{
    // One buffer for every file of the shred: a tree of small files would otherwise map
    // and fault in a whole block per file.
    if (m_blockSize != size) {
        const qint64 rounded = pf::roundUpForDirectIo(qMax<qint64>(size, 1));
        m_block.reset(static_cast<char *>(std::aligned_alloc(size_t(pf::kDirectIoAlignment), size_t(rounded))));
        m_blockSize = size;
    }
    return m_block.get();
}

void TShredder::report(const ShredProgress &progress) const
{
    if (m_progress)
        m_progress(progress);
}

void TShredder::addFailure(const QByteArray &path, ShredFailure::Kind kind, const QString &detail,
                           const QString &leftAt)
{
    m_failures.append({decoded(path), kind, detail, leftAt});
}

bool TShredder::passDrawsRandom(int pass) const
{
    switch (IntMethod) {
    case smPseudorandom:
        return true;
    case smUSDOD_E:
    case smUSDOD_ECE:
        return pass == 3 || pass == 7;
    case smGutmann:
        return pass < 5 || pass > 31;
    case smZero:
    case smRCMP:
        return false;
    }
    return false;
}

void TShredder::PassData(int pass, char *block, qint64 size)
{
    if (passDrawsRandom(pass)) {
        for (qint64 i = 0; i < size; ++i)
            block[i] = char(m_random.draw(256));
        return;
    }
    const auto fill = [&](unsigned char value) { std::memset(block, value, size_t(size)); };
    switch (IntMethod) {
    case smRCMP:
        if (pass == 1) {
            fill(0x00);
        } else if (pass == 2) {
            fill(0xFF);
        } else {
            // "1,40" (the locale's separator), then the local date and time as 14 digits.
            const QDateTime now = m_clock();
            const QByteArray stamp = (QStringLiteral("1") + m_decimal + QStringLiteral("40")
                                      + now.toString(QStringLiteral("yyyyMMddHHmmss")))
                                         .toLatin1();
            for (qint64 i = 0; i < size; ++i)
                block[i] = stamp[int(i % stamp.size())];
        }
        break;
    case smUSDOD_E:
    case smUSDOD_ECE:
        fill(pass == 4 ? 0x7F : pass == 2 || pass == 6 ? 0xFF : 0x00);
        break;
    case smGutmann: {
        const unsigned char *pattern = kGutmann[pass - 5];
        for (qint64 i = 0; i < size; ++i)
            block[i] = char(pattern[i % 3]);
        break;
    }
    case smZero:
    case smPseudorandom:
        fill(0x00);
        break;
    }
}

QByteArray TShredder::RandomLookalikeName(int folder, const QByteArray &name)
{
    QByteArray drawn = name;
    for (int collisions = 0;;) {
        bool pointKept = false;
        for (int i = int(drawn.size()) - 1; i >= 0; --i) {
            if (!pointKept && drawn[i] == '.') {
                pointKept = true;
                continue;
            }
            drawn[i] = char('A' + m_random.draw(26));
        }
        pf::NodeStat st;
        if (!pf::statAt(folder, drawn.constData(), st))
            return drawn;
        if (++collisions >= 5)
            return QByteArray();
    }
}

QByteArray TShredder::longName(const QByteArray &dirPath, qint64 nameMax) const
{
    qint64 length = qMin<qint64>(kLongNameLength, nameMax);
    // A path past the system's limit is cut to fit it, ending with the name's last letter.
    const qint64 limit = pf::pathLimit();
    if (dirPath.size() + 1 + length > limit)
        length = qMax<qint64>(1, limit - 1 - dirPath.size() - 1);
    if (length >= 5)
        return QByteArray(int(length - 4), 'a') + ".aaa";
    return QByteArray(int(length), 'a');
}

bool TShredder::renameAndRemoveAt(int dir, const QByteArray &dirPath, QByteArray name,
                                  bool emptyFolder)
{
    const QByteArray original = name;
    const QByteArray lookalike = RandomLookalikeName(dir, name);
    if (!lookalike.isEmpty()
        && pf::renameNoReplaceAt(dir, name.constData(), lookalike.constData()))
        name = lookalike;

    QByteArray candidate = name;
    for (char c = 'a'; c <= 'z'; ++c) {
        pf::NodeStat st;
        if (!pf::statAt(dir, QByteArray(1, c).constData(), st)) {
            candidate = QByteArray(1, c);
            break;
        }
    }
    const QByteArray longOne = longName(dirPath, pf::filesystemFacts(dir).nameMax);
    QByteArray final = name;
    if (pf::renameNoReplaceAt(dir, name.constData(), longOne.constData()))
        final = pf::renameNoReplaceAt(dir, longOne.constData(), candidate.constData())
                    ? candidate
                    : longOne;

    const auto leftAs = [&](const QString &why) {
        addFailure(pf::joinPath(dirPath, original), ShredFailure::NotRemoved, why,
                   final != original ? decoded(pf::joinPath(dirPath, final)) : QString());
    };

    pf::NodeStat finalStat;
    if (!pf::statAt(dir, final.constData(), finalStat))
        return true;
    switch (finalStat.kind) {
    case pf::NodeKind::Folder: {
        bool emptied = true;
        if (emptyFolder) {
            const pf::Fd sub(pf::openDirAt(dir, final.constData()));
            QList<pf::FolderEntry> entries;
            if (sub.isValid())
                pf::listFolder(sub, entries);
            for (const pf::FolderEntry &e : std::as_const(entries))
                emptied = renameAndRemoveAt(sub.get(), pf::joinPath(dirPath, final), e.name, true) && emptied;
        }
        if (pf::removeFolderAt(dir, final.constData()))
            return true;
        // A folder whose entries stayed is explained by them, unless it moved: then the
        // user must learn where to find them.
        if (!emptyFolder || emptied || final != original)
            leftAs(pf::errorText());
        return false;
    }
    case pf::NodeKind::File: {
        bool direct = false;
        pf::Fd fd = pf::openRegularForWrite(dir, final, &direct);
        if (fd.isValid()) {
            pf::truncateTo(fd, 0);
            pf::setTimes(fd, shredEpochSeconds());
            fd.reset();
        }
        break;
    }
    case pf::NodeKind::Link:
        pf::setTimesAt(dir, final, shredEpochSeconds());
        break;
    case pf::NodeKind::Socket:
    case pf::NodeKind::Other:
    case pf::NodeKind::Unknown:
        break;
    }
    if (pf::removeFileAt(dir, final.constData()))
        return true;
    leftAs(pf::errorText());
    return false;
}

QList<QPair<qint64, qint64>> TShredder::rangesToOverwrite(const pf::Fd &fd, qint64 cluster) const
{
    pf::NodeStat info;
    QList<QPair<qint64, qint64>> data;
    if (!pf::statOf(fd.get(), info) || !info.isFile())
        return data;
    if (!pf::dataRanges(fd, info.size, data))
        data = {{0, info.size}};
    // Whole blocks: the slack after the end of the file is overwritten too, and a range that
    // starts inside a block covers that block from its start.
    QList<QPair<qint64, qint64>> blocks;
    for (const auto &[start, end] : std::as_const(data)) {
        const qint64 from = start / cluster * cluster;
        const qint64 to = (end + cluster - 1) / cluster * cluster;
        if (!blocks.isEmpty() && from <= blocks.last().second)
            blocks.last().second = qMax(blocks.last().second, to);
        else
            blocks.append({from, to});
    }
    return blocks;
}

TShredder::PassState TShredder::writePasses(const pf::Fd &fd, bool direct, const QByteArray &path,
                                            qint64 cluster, bool silent)
{
    const int passes = ShredMethodPasses(IntMethod, IntPasses);
    const QList<QPair<qint64, qint64>> ranges = rangesToOverwrite(fd, cluster);
    qint64 total = 0;
    for (const auto &range : ranges)
        total += range.second - range.first;
    const qint64 blockSize = qMax(1, IntFileBufferSize);
    // Every write starts at the block's first byte, so a pass of a fixed pattern needs only
    // as much of it as the longest range; pseudorandom passes draw the whole block (the
    // generator's sequence is the method's).
    qint64 longest = 0;
    for (const auto &range : ranges)
        longest = qMax(longest, range.second - range.first);
    char *block = passBlock(blockSize);
    PassState state;
    for (state.pass = 1; state.pass <= passes; ++state.pass) {
        ShredProgress progress;
        progress.caption = SubstituteParams(
            QStringLiteral("Destruction (%1 passe %2/%3) %4"),
            {ShredMethodTitle(IntMethod), QString::number(state.pass), QString::number(passes),
             decoded(path)});
        progress.pass = state.pass;
        progress.passes = passes;
        progress.target = decoded(path);
        progress.maximum = total;
        progress.newFile = state.pass == 1;
        if (!silent)
            report(progress);
        progress.newFile = false;
        if (isCancelled())
            state.outcome = soUserCancel;
        else
            PassData(state.pass, block,
                     passDrawsRandom(state.pass) ? blockSize : qMin(blockSize, longest));
        for (const auto &[start, end] : ranges) {
            for (qint64 offset = start; offset < end && state.outcome == soDone;) {
                if (isCancelled()) {
                    state.outcome = soUserCancel;
                    break;
                }
                // Every chunk but the range's last is whole blocks: each block of the range
                // starts at the block's first byte.
                const qint64 chunk = qMin(blockSize * m_blocksPerWrite, end - offset);
                qint64 written = pf::writeRepeatedAt(fd, block, blockSize, chunk, offset);
                if (written < 0 && direct && pf::lastError() == EINVAL) {
                    // An unaligned tail: go on through the page cache.
                    direct = false;
                    pf::clearDirect(fd);
                    written = pf::writeRepeatedAt(fd, block, blockSize, chunk, offset);
                }
                if (written < chunk) {
                    state.outcome = soFailed;
                    m_writeError = pf::errorText();
                    break;
                }
                offset += written;
                m_bytesWritten += written;
                progress.position += written;
                if (!silent)
                    report(progress);
            }
        }
        if (state.outcome != soDone) {
            state.percent = total > 0 ? int(progress.position * 100 / total) : 0;
            state.wroteAny = state.pass > 1 || progress.position > 0;
            return state;
        }
        // Each pass is on the disk before the next begins (a pass over no data has nothing
        // to wait for).
        if (total > 0 && !pf::syncData(fd)) {
            state.outcome = soFailed;
            m_writeError = pf::errorText();
            return state;
        }
        if (m_passHook)
            m_passHook(decoded(path), state.pass);
    }
    state.pass = passes;
    return state;
}

TShredOutcome TShredder::overwriteAt(int dir, const QByteArray &dirPath, const QByteArray &name,
                                     bool silent, bool leaveFile)
{
    const QByteArray path = pf::joinPath(dirPath, name);
    const qint64 cluster = qMax<qint64>(1, pf::filesystemFacts(dir).blockSize);
    PassState state;
    pf::makeOwnerWritable(dir, name, pf::NodeKind::File);
    bool direct = m_directIO;
    pf::Fd fd = pf::openRegularForWrite(dir, name, &direct);
    if (!fd.isValid()) {
        state.outcome = soFailed;
        m_writeError = pf::errorText();
    } else {
        ++m_filesOverwritten;
        state = writePasses(fd, direct, path, cluster, silent);
        fd.reset();
    }
    FLastIntShredResult = state.outcome;
    if (leaveFile)
        return state.outcome;
    switch (state.outcome) {
    case soFailed:
        // Deleting it now would leave its data on the disk with nothing to show for it.
        addFailure(path, ShredFailure::NotOverwritten, m_writeError);
        break;
    case soUserCancel:
        if (!state.wroteAny) {   // stopped before its first byte: left as it was
            addFailure(path, ShredFailure::Untouched);
            break;
        }
        m_stop = {decoded(path), state.pass, ShredMethodPasses(IntMethod, IntPasses),
                  state.percent, false};
        m_stop.removed = renameAndRemoveAt(dir, dirPath, name, true);
        break;
    case soDone:
        renameAndRemoveAt(dir, dirPath, name, true);
        break;
    }
    return state.outcome;
}

// The walk of a shredded tree: each file is overwritten and removed as it is met, each folder
// renamed and removed as soon as its walk is over, provided nothing was kept in it. Whatever
// is mounted in the tree (a folder, or a file bind-mounted on one) is not part of it.
class TShredder::TreeShredder : public pf::TreeVisitor
{
public:
    TreeShredder(TShredder &shredder, bool silent) : m_shredder(shredder), m_silent(silent) {}

    bool entry(const pf::WalkEntry &e) override
    {
        if (e.kind == pf::NodeKind::Folder) {
            pf::makeOwnerWritable(e.dir(), e.name, e.kind);   // to list and empty it
            return true;
        }
        if (pf::isMountRootIn(e.folder, e.name))
            m_shredder.addFailure(e.path(), ShredFailure::MountRoot);
        else
            m_shredder.destroyEntry(e.dir(), e.folder.path(), e.name, e.kind, m_silent);
        return false;
    }
    void folderDone(const pf::FolderChain &parent, const char *name) override
    {
        m_shredder.removeFolderIfEmpty(parent.fd(), parent.path(), name);
    }
    void failed(const QByteArray &path, int error) override
    {
        m_shredder.addFailure(path, ShredFailure::NotRead, pf::errorText(error));
    }
    void mountSkipped(const pf::WalkEntry &e) override
    {
        m_shredder.addFailure(e.path(), ShredFailure::MountRoot);
    }

private:
    TShredder &m_shredder;
    const bool m_silent;
};

void TShredder::destroyEntry(int dir, const QByteArray &dirPath, const QByteArray &name,
                             pf::NodeKind kind, bool silent)
{
    if (kind == pf::NodeKind::File) {
        overwriteAt(dir, dirPath, name, silent, false);
        // A thumbnail is a copy of the picture: it goes with the data, whether or not the
        // file could then be removed.
        pf::removeThumbnails(pf::joinPath(dirPath, name));
    } else
        renameAndRemoveAt(dir, dirPath, name, true);   // a link, a pipe...: never opened
}

bool TShredder::removeFolderIfEmpty(int parent, const QByteArray &parentPath,
                                    const QByteArray &name)
{
    // A folder that still holds anything (a file that could not be overwritten, a mount
    // point, a folder that could not be read) keeps its name, so that what is left is found
    // where the user left it.
    const QByteArray path = pf::joinPath(parentPath, name);
    pf::Fd folder(pf::openDirAt(parent, name.constData()));
    if (!folder.isValid()) {
        if (pf::lastError() != ENOENT)
            addFailure(path, ShredFailure::NotRemoved, pf::errorText());
        return false;
    }
    QList<pf::FolderEntry> entries;
    if (!pf::listFolder(folder.get(), entries) || !entries.isEmpty()) {
        addFailure(path, ShredFailure::NotEmpty);
        return false;
    }
    folder.reset();
    return renameAndRemoveAt(parent, parentPath, name, false);
}

void TShredder::shredTree(int dir, const QByteArray &dirPath, const QByteArray &name, bool silent)
{
    const QByteArray path = pf::joinPath(dirPath, name);
    pf::makeOwnerWritable(dir, name, pf::NodeKind::Folder);
    TreeShredder visitor(*this, silent);
    pf::WalkOptions options;
    options.mounts = pf::MountPolicy::Skip;
    options.cancel = m_cancel;
    options.shownRoot = path;
    if (!pf::walkTree(dir, name, visitor, options)) {
        addFailure(path, ShredFailure::NotRead, pf::errorText());
        return;
    }
    // A cancelled tree keeps what was not overwritten: removing it now would delete files
    // without overwriting them.
    if (isCancelled())
        addFailure(path, ShredFailure::PartlyShredded);
    else
        removeFolderIfEmpty(dir, dirPath, name);
}

void TShredder::destroyAt(int dir, const QByteArray &dirPath, const QByteArray &name, bool silent)
{
    pf::NodeStat st;
    if (!pf::statAt(dir, name.constData(), st))
        return;
    if (st.isFolder())
        shredTree(dir, dirPath, name, silent);
    else
        destroyEntry(dir, dirPath, name, st.kind, silent);
}

void TShredder::DestroyFileOrDir(const QString &itemname, bool silent)
{
    DestroyFileOrDir(QFile::encodeName(itemname), silent);
}

void TShredder::DestroyFileOrDir(const QByteArray &itemname, bool silent)
{
    const auto [folder, name] = pf::splitPath(itemname);
    if (!isWalkableName(name))
        return;
    const pf::Fd dir(pf::openDirAt(pf::kWorkingFolder, folder.constData()));
    if (!dir.isValid()) {
        if (pf::lastError() != ENOENT)
            addFailure(itemname, ShredFailure::NotRead, pf::errorText());
        return;
    }
    destroyAt(dir.get(), folder, name, silent);
}

TShredOutcome TShredder::OverwriteFilePasses(const QString &filename, bool silent, bool leaveFile)
{
    const auto [folder, name] = pf::splitPath(QFile::encodeName(filename));
    const pf::Fd dir(pf::openDirAt(pf::kWorkingFolder, folder.constData()));
    if (!dir.isValid() || !isWalkableName(name)) {
        FLastIntShredResult = soFailed;
        return soFailed;
    }
    return overwriteAt(dir.get(), folder, name, silent, leaveFile);
}

bool TShredder::RenameAndRemove(const QString &path)
{
    const auto [folder, name] = pf::splitPath(QFile::encodeName(path));
    const pf::Fd dir(pf::openDirAt(pf::kWorkingFolder, folder.constData()));
    if (!dir.isValid() || !isWalkableName(name))
        return false;
    return renameAndRemoveAt(dir.get(), folder, name, true);
}

void TShredder::ShredFolderTree(const QString &folder, bool silent)
{
    const auto [parent, name] = pf::splitPath(QFile::encodeName(folder));
    const pf::Fd dir(pf::openDirAt(pf::kWorkingFolder, parent.constData()));
    pf::NodeStat st;
    if (!dir.isValid() || !isWalkableName(name)
        || !pf::statAt(dir.get(), name.constData(), st) || !st.isFolder())
        return;
    shredTree(dir.get(), parent, name, silent);
}
