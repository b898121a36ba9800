/*
 * Runs TShredder against real temporary files and folders, and checks the bytes of each overwrite
 * pass against an independent generator and fixed patterns. Each test first sets the shredder's
 * public fields and setters (method, buffer size, blocks per write, seed, clock, decimal
 * separator, cancel flag). It then calls OverwriteFilePasses, DestroyFileOrDir, RenameAndRemove,
 * RandomLookalikeName or PassData. The pass hook runs once a pass has completed and lets a test
 * read the file between passes, while the progress callback can raise the cancel flag part way
 * through a pass. Afterwards, failures(), stoppedFile(), filesOverwritten() and bytesWritten()
 * show what was left and why. Files made by makeTree hold only 'x', so any 'x' still present marks
 * data that was never overwritten.
 */
#include "../platform/DeepTree.h"
#include "MountedTree.h"
#include "ShredTestUtil.h"
#include "Shredder.h"
#include "TestEnv.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shredtest;
namespace pf = rv::platform;

namespace {

// An independent copy of the program's generator: the oracle for the pseudorandom passes.
struct Lcg
{
    // Carries the generator state from one draw to the next, so drawing across several passes
    // continues a single sequence.
    quint32 seed;
    quint8 nextByte()
    {
        seed = seed * 134775813u + 1u;
        // Multiplying by 256 and keeping the top 32 bits of the 64-bit product gives the seed's
        // highest byte, which is the same as seed >> 24.
        return quint8((quint64(seed) * 256u) >> 32);
    }
};

// Tiles a pattern over size bytes, cutting the last copy short. For example, the pattern "ab" with
// size 5 gives "ababa".
QByteArray repeated(const QByteArray &pattern, qint64 size)
{
    QByteArray out;
    // The int cast limits the sizes these tests can use to below 2 GiB.
    out.reserve(int(size));
    for (qint64 i = 0; i < size; ++i)
        out.append(pattern[int(i % pattern.size())]);
    return out;
}

// Returns the filesystem's block size for the folder; expected file sizes are rounded up to this
// block size.
qint64 blockSizeOf(const QString &path)
{
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, QFile::encodeName(path).constData()));
    return pf::filesystemFacts(fd).blockSize;
}

// Lists every entry except . and .., including hidden and system ones, so a leftover dot-file
// still counts against an "empty" check.
QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// "kind path" for each failure, sorted: what a shred left and why, in one comparable list.
QStringList failureList(const TShredder &shredder, const QString &base)
{
    QStringList out;
    for (const ShredFailure &f : shredder.failures())
        out << QString::number(int(f.kind)) + ' ' + f.path.mid(base.size() + 1);
    // Sorting lets tests compare against a fixed list without depending on the order in which the
    // shredder recorded failures.
    out.sort();
    return out;
}

// Builds one expected row in the same format that failureList produces.
QString row(ShredFailure::Kind kind, const QString &path)
{
    return QString::number(int(kind)) + ' ' + path;
}

// A file of 'size' bytes holding 'x' only in the ranges given, holes elsewhere.
void makeSparse(const QString &path, qint64 size, const QList<QPair<qint64, qint64>> &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // resize grows the file without writing anything, so every byte outside the data ranges stays
    // a hole.
    QVERIFY(f.resize(size));
    for (const auto &[start, length] : data) {
        QVERIFY(f.seek(start));
        QCOMPARE(f.write(QByteArray(int(length), 'x')), length);
    }
}

} // namespace

class tst_Shredder : public QObject
{
    Q_OBJECT
private slots:
    void passBytes_data();
    void passBytes();
    void gutmannRestartsEveryBlock();
    void randomBlockRepeatsWhateverTheWriteSize_data();
    void randomBlockRepeatsWhateverTheWriteSize();
    void rcmpStampFollowsDecimalSeparator_data();
    void rcmpStampFollowsDecimalSeparator();
    void smallFileGrowsToBlock();
    void lookalikeNames_data();
    void lookalikeNames();
    void fiveCollisionsGiveUp();
    void allSingleLettersTaken();
    void neverReplacesAnEntry();
    void cancelDuringSecondPass();
    void treeWithHiddenReadOnlyFile();
    void linkIsRemovedNotFollowed();
    void pipeIsRemovedWithoutOpening();
    void nonUtf8AndDeepTree();
    void treeDeeperThanTheDescriptorLimit();
    void missingItemIsLeftAlone();
    void failureIsListed();
    void failedPassesKeepTheFile();
    void sparseFileKeepsItsHoles();
    void mountsInsideTreeAreLeftAlone();
    void cancelStopsOneFileAndLeavesTheRest();
};

// For every method, what each pass leaves on the disk, read back through the pass hook.
// "00" "FF" "7F": that byte; "R": the generator's bytes; "S": the RCMP stamp; six hex digits:
// a Gutmann pattern.
void tst_Shredder::passBytes_data()
{
    // The method is carried as an int because TShredMethod is not registered as a test data type;
    // it is cast back in passBytes.
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("passes");
    // Gutmann gets 35 passes here: 4 random, 5 fixed, the 16 built below, 6 more fixed and 4
    // random at the end.
    QStringList gutmann = {"R", "R", "R", "R", "555555", "AAAAAA", "924924", "492492", "249249"};
    // v takes the values 0x00, 0x11, … 0xFF, sixteen values in all, and v & 0xF picks one digit.
    // For example, v = 0x33 gives "333333", the byte 0x33 repeated three times.
    for (int v = 0; v <= 0xFF; v += 0x11)
        gutmann << QString(6, QLatin1Char("0123456789ABCDEF"[v & 0xF]));
    gutmann << "924924" << "492492" << "249249" << "6DB6DB" << "B6DB6D" << "DB6DB6"
            << "R" << "R" << "R" << "R";
    QTest::newRow("zeros") << int(smZero) << QStringList{"00"};
    QTest::newRow("pseudorandom") << int(smPseudorandom) << QStringList{"R"};
    // In RCMP the third pass writes the stamp. rcmpStampFollowsDecimalSeparator reaches that same
    // pass through PassData(3, …).
    QTest::newRow("RCMP") << int(smRCMP) << QStringList{"00", "FF", "S"};
    QTest::newRow("DoD E") << int(smUSDOD_E) << QStringList{"00", "FF", "R"};
    QTest::newRow("DoD ECE") << int(smUSDOD_ECE) << QStringList{"00", "FF", "R", "7F", "00", "FF", "R"};
    QTest::newRow("Gutmann") << int(smGutmann) << gutmann;
}

void tst_Shredder::passBytes()
{
    QFETCH(int, method);
    QFETCH(QStringList, passes);
    // Checks the expectation table against the shredder's own count of passes, so a missing row
    // fails here rather than deep inside the hook.
    QCOMPARE(passes.size(), ShredMethodPasses(TShredMethod(method), 1));
    QTemporaryDir dir;
    const QString file = dir.filePath("victim.txt");
    makeTree(dir.path(), {"victim.txt:10000"});
    const qint64 cluster = blockSizeOf(dir.path());
    // This rounds up to a whole number of blocks, because the test expects the last block to be
    // overwritten up to its end. For example, with 4096-byte blocks, (10000 + 4095) / 4096 = 3,
    // which gives 12288 bytes.
    const qint64 rounded = (10000 + cluster - 1) / cluster * cluster;

    TShredder shredder;
    shredder.IntMethod = TShredMethod(method);
    shredder.IntFileBufferSize = 65536;
    // The seed must match the oracle's seed on the following lines, so that the "R" passes can be
    // predicted byte for byte.
    shredder.random().setSeed(12345);
    // A fixed clock and separator make the "S" stamp a known constant; its digits after the
    // separator end with 20240305060708.
    shredder.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)); });
    shredder.setDecimalSeparator(QLatin1Char(','));
    Lcg lcg{12345};
    int seen = 0;
    shredder.setPassHook([&](const QString &path, int pass) {
        QCOMPARE(path, file);
        // Passes must arrive numbered 1, 2, 3, … with no pass skipped or repeated.
        QCOMPARE(pass, seen + 1);
        const QString kind = passes[seen++];
        QByteArray expected;
        if (kind == "R") {
            // lcg keeps its state between passes, so each "R" pass expects the next 65536 draws
            // and not a repeat of the earlier ones.
            for (int i = 0; i < 65536; ++i)   // the whole block is drawn once per pass
                expected.append(char(lcg.nextByte()));
            // The file is smaller than the 64 KiB block, so only the first rounded bytes of the
            // drawn block are expected on disk.
            expected = expected.left(int(rounded));
        } else if (kind == "S") {
            expected = repeated("1,4020240305060708", rounded);
        } else {
            // The hex text becomes the bytes to repeat. For example, "7F" is one byte, and
            // "924924" is three bytes whose phase must begin at offset 0.
            expected = repeated(QByteArray::fromHex(kind.toLatin1()), rounded);
        }
        QCOMPARE(readAll(path), expected);
    });
    QCOMPARE(shredder.OverwriteFilePasses(file, true, true), soDone);
    // Confirms that the hook saw every listed pass, not only that each pass it did see was right.
    QCOMPARE(seen, passes.size());
    QVERIFY(shredder.failures().isEmpty());
}

void tst_Shredder::gutmannRestartsEveryBlock()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"big:2200000"});
    TShredder shredder;
    shredder.IntMethod = smGutmann;
    QByteArray pass7;
    shredder.setPassHook([&](const QString &path, int pass) {
        // Pass 7 is "924924", the first three-byte pattern in the list, so it is the first pass
        // whose phase can show whether blocks restart.
        if (pass == 7)
            pass7 = readAll(path);
    });
    shredder.OverwriteFilePasses(dir.filePath("big"), true, true);
    const QByteArray pattern = QByteArray::fromHex("924924");
    QVERIFY(pass7.size() >= 2200000);
    // The test expects the pattern to begin afresh at 0, 1 MiB and 2 MiB. Because 1048576 % 3 == 1
    // and 2097152 % 3 == 2, a pattern that ran on across blocks would be out of phase at those
    // offsets.
    for (int block : {0, 1048576, 2097152}) {
        QCOMPARE(pass7.mid(block, 3), pattern);
        QCOMPARE(pass7.mid(block + 3, 3), pattern);
    }
    // The last byte of the first block falls where that block's pattern starts a new period,
    // giving 0x92, and the next block starts again with 0x92.
    QCOMPARE(pass7.mid(1048575, 2), QByteArray::fromHex("9292"));   // 1048575 % 3 == 0
}

// One write carries several copies of the block: the file must read as the one drawn block
// over and over from its first byte, the partial last write and the slack included.
void tst_Shredder::randomBlockRepeatsWhateverTheWriteSize_data()
{
    QTest::addColumn<int>("blocksPerWrite");
    QTest::addColumn<int>("size");
    // 5 * 8192 + 1000 = 41960 bytes; with 4096-byte blocks this rounds to 45056, five and a half
    // buffers.
    QTest::newRow("one block a write") << 1 << 5 * 8192 + 1000;
    // With three buffers per write, 45056 bytes take one write of 24576 bytes and then a short
    // write of 20480.
    QTest::newRow("three, last write partial") << 3 << 5 * 8192 + 1000;
    QTest::newRow("more than the file") << 64 << 5 * 8192 + 1000;
    // A 3000-byte file rounds up to a single filesystem block, which is less than one buffer.
    QTest::newRow("file under one block") << 8 << 3000;
}

void tst_Shredder::randomBlockRepeatsWhateverTheWriteSize()
{
    QFETCH(int, blocksPerWrite);
    QFETCH(int, size);
    QTemporaryDir dir;
    makeTree(dir.path(), {"f:" + QString::number(size)});
    const qint64 cluster = blockSizeOf(dir.path());
    const qint64 rounded = (size + cluster - 1) / cluster * cluster;
    TShredder shredder;
    shredder.IntMethod = smPseudorandom;
    // Sets the buffer to 8192 bytes, which is the length of the block the oracle below draws once.
    shredder.IntFileBufferSize = 8192;
    shredder.setBlocksPerWrite(blocksPerWrite);
    shredder.random().setSeed(777);
    QCOMPARE(shredder.OverwriteFilePasses(dir.filePath("f"), true, true), soDone);
    Lcg lcg{777};
    QByteArray block;
    for (int i = 0; i < 8192; ++i)
        block.append(char(lcg.nextByte()));
    // Every 8192 bytes must repeat the same drawn block, whatever the number of buffers per write.
    QCOMPARE(readAll(dir.filePath("f")), repeated(block, rounded));
    // bytesWritten counts the rounded size, slack included, and counts no bytes twice for repeated
    // buffers.
    QCOMPARE(shredder.bytesWritten(), rounded);
}

void tst_Shredder::rcmpStampFollowsDecimalSeparator_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QByteArray>("stamp");
    // The stamp is the leading 1, then the separator, then digits ending with the clock's
    // 19991231235958.
    QTest::newRow("comma") << QChar(',') << QByteArray("1,4019991231235958");
    QTest::newRow("point") << QChar('.') << QByteArray("1.4019991231235958");
}

void tst_Shredder::rcmpStampFollowsDecimalSeparator()
{
    QFETCH(QChar, separator);
    QFETCH(QByteArray, stamp);
    TShredder shredder;
    shredder.IntMethod = smRCMP;
    shredder.setDecimalSeparator(separator);
    shredder.setClock([] { return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)); });
    QByteArray block(40, '\0');
    // Fills the buffer directly without touching a file. The 40 bytes hold two full 18-byte stamps
    // and the first 4 bytes of a third.
    shredder.PassData(3, block.data(), block.size());
    QCOMPARE(block, repeated(stamp, 40));
}

void tst_Shredder::smallFileGrowsToBlock()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"one:1"});
    const qint64 cluster = blockSizeOf(dir.path());
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    QList<qint64> sizes;
    // Records the size after each pass. A 1-byte file must already be one full block long by the
    // end of pass 1.
    shredder.setPassHook([&](const QString &path, int) { sizes << QFileInfo(path).size(); });
    shredder.DestroyFileOrDir(dir.filePath("one"));
    QCOMPARE(sizes, (QList<qint64>{cluster, cluster, cluster}));
    QVERIFY(entriesOf(dir.path()).isEmpty());
}

void tst_Shredder::lookalikeNames_data()
{
    QTest::addColumn<QByteArray>("name");
    // The drawn name keeps the same length. A point is kept only where shown: the leading one, and
    // the last one before the extension.
    QTest::addColumn<QByteArray>("shape");   // '.' kept, 'A' a random capital
    QTest::newRow("no point") << QByteArray("report") << QByteArray("AAAAAA");
    QTest::newRow("extension") << QByteArray("report.txt") << QByteArray("AAAAAA.AAA");
    QTest::newRow("leading point") << QByteArray(".bashrc") << QByteArray(".AAAAAA");
    // Only the last point survives, and the earlier point of "a.tar" is replaced by a letter.
    QTest::newRow("two points") << QByteArray("a.tar.gz") << QByteArray("AAAAA.AA");
    // The byte 0xE9 counts as a single position, so the name is measured in bytes and not in
    // decoded characters.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << QByteArray("AAAA.AAA");
}

void tst_Shredder::lookalikeNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shape);
    QTemporaryDir dir;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, (QFile::encodeName(dir.path())).constData()));
    TShredder shredder;
    // Draws a name for the folder open on fd; an empty result means no free name was found.
    const QByteArray drawn = shredder.RandomLookalikeName(fd.get(), name);
    QCOMPARE(drawn.size(), shape.size());
    for (int i = 0; i < shape.size(); ++i) {
        if (shape[i] == '.')
            QCOMPARE(drawn[i], '.');
        else
            QVERIFY2(drawn[i] >= 'A' && drawn[i] <= 'Z', drawn.constData());
    }
}

// Four names in a row taken: the fifth draw is used; five taken: no lookalike at all.
void tst_Shredder::fiveCollisionsGiveUp()
{
    QTemporaryDir dir;
    const pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, (QFile::encodeName(dir.path())).constData()));
    TShredder probe;
    probe.random().setSeed(777);
    QList<QByteArray> draws;
    for (int i = 0; i < 5; ++i) {
        // Recreates gone.x on each round, because the rename on the previous round moved it.
        QFile(dir.filePath("gone.x")).open(QIODevice::WriteOnly);
        const QByteArray name = probe.RandomLookalikeName(fd.get(), "gone.x");
        QVERIFY(!name.isEmpty());
        // Taking each drawn name makes the probe's next call see it as in use, as the shredder
        // would.
        QVERIFY(QFile::rename(dir.filePath("gone.x"), dir.path() + '/' + QString::fromLatin1(name)));
        draws << name;   // now taken, in the order a seed of 777 draws them
    }
    for (int taken = 0; taken < 5; ++taken)
        QFile::remove(dir.path() + '/' + QString::fromLatin1(draws[taken]));
    for (int taken = 0; taken < 4; ++taken)
        QFile(dir.path() + '/' + QString::fromLatin1(draws[taken])).open(QIODevice::WriteOnly);
    TShredder shredder;
    // The same seed replays the probe's sequence: the first four draws are taken, and the fifth,
    // which is free, is returned.
    shredder.random().setSeed(777);
    QCOMPARE(shredder.RandomLookalikeName(fd.get(), "gone.x"), draws[4]);
    QFile(dir.path() + '/' + QString::fromLatin1(draws[4])).open(QIODevice::WriteOnly);
    // Reseeding replays the same five draws. With all five taken, the shredder gives up and
    // returns an empty name.
    shredder.random().setSeed(777);
    QCOMPARE(shredder.RandomLookalikeName(fd.get(), "gone.x"), QByteArray());
}

void tst_Shredder::allSingleLettersTaken()
{
    QTemporaryDir dir;
    QStringList letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters << QString(QLatin1Char(c)) + ":1";
    // Makes every one-letter name a through z, so none of them is free as a rename target.
    makeTree(dir.path(), letters + QStringList{"victim.doc:5"});
    TShredder shredder;
    // Removal must still succeed when every one-letter name is taken.
    QVERIFY(shredder.RenameAndRemove(dir.filePath("victim.doc")));
    QStringList left = entriesOf(dir.path());
    QCOMPARE(left.size(), 26);
    for (const QString &name : left)
        QCOMPARE(readAll(dir.path() + '/' + name), QByteArray(1, 'x'));   // none touched
}

// Every rename of the engine refuses to land on an existing entry, whatever the draws.
void tst_Shredder::neverReplacesAnEntry()
{
    QTemporaryDir dir;
    // A 249-byte name, close to the usual 255-byte limit on a single name, so a lookalike of it
    // cannot grow.
    const QByteArray longName = QByteArray(245, 'a') + ".aaa";
    makeTree(dir.path(), {"a:1", QString::fromLatin1(longName) + ":3", "item:4"});
    TShredder shredder;
    QVERIFY(shredder.RenameAndRemove(dir.filePath("item")));
    QCOMPARE(readAll(dir.filePath("a")), QByteArray("x"));
    QCOMPARE(readAll(dir.path() + '/' + QString::fromLatin1(longName)), QByteArray("xxx"));
    // Only "a" and the long name remain: "item" is gone, and no other entry was replaced by the
    // renames.
    QCOMPARE(entriesOf(dir.path()).size(), 2);
}

void tst_Shredder::cancelDuringSecondPass()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"f:100000", "next:10"});
    std::atomic<bool> cancel{false};
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    // With 4096-byte writes, position 8192 in pass 2 falls after its second write.
    shredder.IntFileBufferSize = 4096;
    shredder.setBlocksPerWrite(1);
    shredder.setCancelFlag(&cancel);
    QList<int> passesDone;
    shredder.setPassHook([&](const QString &, int pass) { passesDone << pass; });
    shredder.setProgressCallback([&](const ShredProgress &p) {
        // The caption text is matched as the shredder shows it, in French, naming pass 2 of 3.
        if (p.caption.contains("passe 2/3") && p.position >= 8192)
            cancel = true;
    });
    QCOMPARE(shredder.OverwriteFilePasses(dir.filePath("f"), false, false), soUserCancel);
    // The hook ran only for pass 1, because a pass that is cancelled never completes.
    QCOMPARE(passesDone, QList<int>{1});
    QCOMPARE(shredder.FLastIntShredResult, soUserCancel);
    // Cancelling partway still removes the file, even though some of it was overwritten fewer
    // times.
    QVERIFY(!QFile::exists(dir.filePath("f")));   // partly overwritten, still removed
    QVERIFY(shredder.failures().isEmpty());
    const ShredStop &stop = shredder.stoppedFile();
    QCOMPARE(stop.path, dir.filePath("f"));
    QCOMPARE(stop.pass, 2);
    QCOMPARE(stop.passes, 3);
    // About 102400 bytes after rounding, with cancellation from 8192 on, gives roughly 8 %. The
    // upper bound allows the writes that finish after the flag is raised.
    QVERIFY2(stop.percent >= 8 && stop.percent < 20, qPrintable(QString::number(stop.percent)));
    QVERIFY(stop.removed);
    // A second file in the same folder is left untouched by a cancel aimed at the first.
    QCOMPARE(readAll(dir.filePath("next")), QByteArray(10, 'x'));
}

void tst_Shredder::treeWithHiddenReadOnlyFile()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"t/top:10", "t/.cache/ro.txt:5000", "t/.cache/deeper/x:1", "t/sub/y:3",
                          "t/empty/"});
    // Leaves only the owner's read permission, so the shredder has to get write access before it
    // can overwrite the file.
    QFile::setPermissions(dir.filePath("t/.cache/ro.txt"), QFileDevice::ReadOwner);
    TShredder shredder;
    shredder.IntMethod = smZero;
    QStringList overwritten;
    shredder.setPassHook([&](const QString &path, int) {
        overwritten << path.mid(dir.path().size() + 1);
        // Read back inside the hook: no 'x' may survive even a single zero pass.
        QVERIFY(!readAll(path).contains('x'));
    });
    shredder.DestroyFileOrDir(dir.filePath("t"));
    overwritten.sort();
    // Only regular files are overwritten; the empty folder t/empty is removed without an overwrite
    // pass.
    QCOMPARE(overwritten, (QStringList{"t/.cache/deeper/x", "t/.cache/ro.txt", "t/sub/y", "t/top"}));
    QCOMPARE(entriesOf(dir.path()), QStringList());
    QVERIFY(shredder.failures().isEmpty());
}

void tst_Shredder::linkIsRemovedNotFollowed()
{
    QTemporaryDir outside;
    QTemporaryDir dir;
    makeTree(outside.path(), {"target:20", "folder/inner:5"});
    makeTree(dir.path(), {"t/own:4"});
    // Links inside the tree, one to a file and one to a folder, and a further link given directly
    // to DestroyFileOrDir.
    QVERIFY(QFile::link(outside.filePath("target"), dir.filePath("t/to-file")));
    QVERIFY(QFile::link(outside.filePath("folder"), dir.filePath("t/to-folder")));
    QVERIFY(QFile::link(outside.filePath("target"), dir.filePath("alone")));
    TShredder shredder;
    shredder.DestroyFileOrDir(dir.filePath("t"));
    shredder.DestroyFileOrDir(dir.filePath("alone"));
    QCOMPARE(entriesOf(dir.path()), QStringList());
    QCOMPARE(readAll(outside.filePath("target")), QByteArray(20, 'x'));
    QCOMPARE(readAll(outside.filePath("folder/inner")), QByteArray(5, 'x'));
    // Only t/own counts as overwritten; links are removed, and nothing reached through them is
    // written.
    QCOMPARE(shredder.filesOverwritten(), 1);
}

// A pipe in a tree would block an open for writing forever: it is removed unopened.
void tst_Shredder::pipeIsRemovedWithoutOpening()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"t/f:1"});
    // mkfifo returns 0 on success; the pipe has no reader, so it would hang any open for writing.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("t/pipe")).constData(), 0600), 0);
    TShredder shredder;
    shredder.DestroyFileOrDir(dir.filePath("t"));
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

// Names are bytes, and a tree deeper than the path limit is shredded all the same.
void tst_Shredder::nonUtf8AndDeepTree()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + "/t";
    // Builds the tree with descriptor-relative calls, because a full path to the bottom would be
    // too long to pass.
    QVERIFY(::mkdir(root.constData(), 0700) == 0);
    pf::Fd fd(pf::openDirAt(pf::kWorkingFolder, root.constData()));
    const QByteArray level(200, 'd');
    // Each level adds 200 name bytes plus a slash, 201 in all, so 30 levels come to 6030 bytes.
    for (int i = 0; i < 30; ++i) {   // 30 x 201 bytes: past the 4096-byte limit
        QVERIFY(pf::makePrivateFolderAt(fd.get(), level.constData()));
        fd = pf::Fd(pf::openDirAt(fd.get(), level.constData()));
        QVERIFY(fd.isValid());
    }
    bool direct = false;
    // Creates the bottom file relative to the deepest folder's descriptor; its name ends in bytes
    // that are not valid UTF-8.
    QVERIFY(pf::createExclusive(fd.get(), "deep\xff\xfe", &direct).isValid());
    const QByteArray odd = root + "/caf\xe9";
    QVERIFY(::close(::open(odd.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    TShredder shredder;
    shredder.DestroyFileOrDir(root);
    // Two files are counted: the deep one and "caf\xe9" at the top.
    QCOMPARE(shredder.filesOverwritten(), 2);
    QVERIFY(shredder.failures().isEmpty());
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

// 1,500 levels under a limit of 256 open descriptors: one open folder per level would run out
// of them long before the bottom.
void tst_Shredder::treeDeeperThanTheDescriptorLimit()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + "/t";
    QVERIFY(::mkdir(root.constData(), 0700) == 0);
    {
        const pf::Fd top(pf::openDirAt(pf::kWorkingFolder, root.constData()));
        // 1500 folders below t, plus t itself, give 1501 files called "f".
        QCOMPARE(deeptree::makeChain(top.get(), 1500).size(), 1501);   // a file "f" at each level
    }
    TShredder shredder;
    shredder.IntMethod = smZero;
    {
        // The limit is held by this scope only for the destroy call, so the checks afterwards run
        // without it.
        const deeptree::DescriptorLimit limit(256);
        QVERIFY(limit.ok());
        shredder.DestroyFileOrDir(root);
    }
    // Every file is overwritten, so the walk cannot have stopped early when descriptors ran short.
    QCOMPARE(shredder.filesOverwritten(), 1501);
    QVERIFY(shredder.failures().isEmpty());
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void tst_Shredder::missingItemIsLeftAlone()
{
    QTemporaryDir dir;
    TShredder shredder;
    shredder.DestroyFileOrDir(dir.filePath("nothing-here"));
    // A missing parent folder is also not a failure.
    shredder.DestroyFileOrDir(dir.filePath("no/such/folder/x"));
    QCOMPARE(shredder.filesOverwritten(), 0);
    QVERIFY(shredder.failures().isEmpty());
}

// A file that cannot be opened is not passed off as shredded, and the folder holding it keeps
// its name so that the file is found where it was.
void tst_Shredder::failureIsListed()
{
    if (!isRoot())
        QSKIP("needs root for an immutable file (chattr +i)");
    QTemporaryDir dir;
    makeTree(dir.path(), {"t/locked:10", "t/free:10"});
    const QString locked = dir.filePath("t/locked");
    // The test skips when the filesystem does not support the immutable flag.
    if (QProcess::execute("chattr", {"+i", locked}) != 0)
        QSKIP("the filesystem has no immutable attribute");
    TShredder shredder;
    shredder.DestroyFileOrDir(dir.filePath("t"));
    // Clears the flag before the checks, so the temporary folder can still be deleted if a check
    // fails and returns early.
    QProcess::execute("chattr", {"-i", locked});
    QCOMPARE(readAll(locked), QByteArray(10, 'x'));
    QVERIFY(!QFile::exists(dir.filePath("t/free")));
    QCOMPARE(failureList(shredder, dir.path()),
             (QStringList{row(ShredFailure::NotOverwritten, "t/locked"),
                          row(ShredFailure::NotEmpty, "t")}));
    // The first failure carries a detail text alongside its kind.
    QVERIFY(!shredder.failures().first().detail.isEmpty());
}

// A write that fails in the middle of a pass (here: past the process's file-size limit, EFBIG)
// leaves the file under its own name, its unwritten part as it was, and says so.
void tst_Shredder::failedPassesKeepTheFile()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"t/big:65536", "t/small:100"});
    TShredder shredder;
    shredder.IntMethod = smZero;
    shredder.IntFileBufferSize = 8192;
    {
        // With 8192-byte writes, two writes reach the 16384-byte limit and the third fails.
        const FileSizeLimit limit(16384);
        shredder.DestroyFileOrDir(dir.filePath("t"));
    }
    const QByteArray big = readAll(dir.filePath("t/big"));
    QCOMPARE(big.size(), 65536);
    // The part written before the failed write stays zeroed, and everything after it still holds
    // 'x'.
    QCOMPARE(big.left(16384), QByteArray(16384, '\0'));
    QCOMPARE(big.mid(16384), QByteArray(65536 - 16384, 'x'));
    // The small file fits under the limit, so it is shredded and removed as usual.
    QVERIFY(!QFile::exists(dir.filePath("t/small")));
    QCOMPARE(failureList(shredder, dir.path()),
             (QStringList{row(ShredFailure::NotOverwritten, "t/big"), row(ShredFailure::NotEmpty, "t")}));
    // The detail is the system's text for EFBIG and not a generic message.
    QCOMPARE(shredder.failures().first().detail, pf::errorText(EFBIG));
}

// Only the blocks a sparse file owns are overwritten: writing its holes would need space the
// volume may not have (the passes then failed on a full disk) and hides nothing.
void tst_Shredder::sparseFileKeepsItsHoles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sparse");
    const qint64 mib = 1 << 20;
    makeSparse(file, 256 * mib, {{0, 100}, {128 * mib + 5, 70000}});
    const qint64 cluster = blockSizeOf(dir.path());
    // The second range is widened to whole blocks. With 4096-byte blocks it starts at 134217728,
    // and its end rounds up from 134287733 to 134291456, which is 73728 bytes or 18 blocks.
    const qint64 second = (128 * mib) / cluster * cluster;
    const qint64 secondEnd = (128 * mib + 5 + 70000 + cluster - 1) / cluster * cluster;
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    int passes = 0;
    shredder.setPassHook([&](const QString &path, int pass) {
        ++passes;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reads only the first block, which holds the 100-byte range rounded up to a full block.
        const QByteArray head = f.read(cluster);
        QVERIFY(f.seek(second));
        const QByteArray middle = f.read(secondEnd - second);
        if (pass < 3) {
            // DoD E writes zeros on pass 1, 0xFF on pass 2 and random bytes on pass 3.
            const char expected = pass == 1 ? '\0' : '\xff';
            QCOMPARE(head, QByteArray(int(cluster), expected));
            QCOMPARE(middle, QByteArray(int(secondEnd - second), expected));
        } else {   // pseudorandom bytes
            QVERIFY(!head.startsWith(QByteArray(100, 'x')));
            // The random pass must remove every long run of 'x', while a short run could still
            // occur by chance.
            QVERIFY(!middle.contains(QByteArray(64, 'x')));
        }
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Space allocated on disk may exceed the data blocks by at most three blocks, far below
        // the 256 MiB a filled hole would need.
        QVERIFY2(qint64(st.st_blocks) * 512 <= 4 * cluster + (secondEnd - second),
                 "a hole was written");
    });
    shredder.DestroyFileOrDir(file);
    QCOMPARE(passes, 3);
    // For example, 3 × (4096 + 73728) = 233472 bytes: each pass writes only the owned blocks.
    QCOMPARE(shredder.bytesWritten(), 3 * (cluster + secondEnd - second));
    QVERIFY(shredder.failures().isEmpty());
    QVERIFY(!QFile::exists(file));
}

// Another filesystem, a folder bind mount and a file bind mount inside a shredded tree: none
// is entered or changed; each is reported, and so are the folders that stay around them.
void tst_Shredder::mountsInsideTreeAreLeftAlone()
{
    if (!isRoot())
        QSKIP("mounting test volumes needs root");
    QTemporaryDir dir;
    rvtest::MountedTree tree(dir.path());
    QVERIFY2(tree.isReady(), qPrintable(tree.error()));
    TShredder shredder;
    shredder.IntMethod = smZero;
    shredder.DestroyFileOrDir(tree.root());
    QString why;
    QVERIFY2(tree.mountsUntouched(&why), qPrintable(why));
    for (const QString &own : tree.ownFiles())
        QVERIFY2(!QFile::exists(own), qPrintable(own));
    QCOMPARE(failureList(shredder, dir.path()),
             (QStringList{row(ShredFailure::MountRoot, "tree/bound"),
                          row(ShredFailure::MountRoot, "tree/bound-file"),
                          row(ShredFailure::MountRoot, "tree/sub/volume"),
                          row(ShredFailure::NotEmpty, "tree"),
                          row(ShredFailure::NotEmpty, "tree/sub")}));
}

// Cancelled at 42 % of the first pass of a file of a tree: that file is named with the pass
// and how far it went; the tree keeps everything not yet shredded, under its own names.
void tst_Shredder::cancelStopsOneFileAndLeavesTheRest()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"t/a:1048576", "t/b:1048576", "t/c:1048576"});
    std::atomic<bool> cancel{false};
    TShredder shredder;
    shredder.IntMethod = smRCMP;
    shredder.IntFileBufferSize = 65536;
    // A 1 MiB file with 64 KiB writes, one buffer per write, takes 16 writes per pass.
    shredder.setBlocksPerWrite(1);
    shredder.setCancelFlag(&cancel);
    shredder.setProgressCallback([&](const ShredProgress &p) {
        // 42 % of 16 writes is 6.72, so the flag rises after the 7th write.
        if (p.maximum > 0 && p.position * 100 >= p.maximum * 42)
            cancel = true;
    });
    shredder.DestroyFileOrDir(dir.filePath("t"));
    const ShredStop stop = shredder.stoppedFile();
    QVERIFY(stop.path.startsWith(dir.filePath("t/")));
    QCOMPARE(stop.pass, 1);
    QCOMPARE(stop.passes, 3);
    // 7 × 100 / 16 = 43.75, which truncates to 43.
    QCOMPARE(stop.percent, 43);   // 7 of its 16 blocks of 64 KiB were written
    QVERIFY(stop.removed);
    QVERIFY(!QFile::exists(stop.path));
    QStringList left = entriesOf(dir.filePath("t"));
    QCOMPARE(left.size(), 2);
    for (const QString &name : left)
        QCOMPARE(readAll(dir.filePath("t/" + name)), QByteArray(1048576, 'x'));
    // The tree is reported once as partly shredded; the two untouched files are not listed one by
    // one.
    QCOMPARE(failureList(shredder, dir.path()), QStringList{row(ShredFailure::PartlyShredded, "t")});
}

RV_TEST_MAIN_CORE(tst_Shredder)
#include "tst_shredder.moc"
