// The paste engine and the originals archive on real folders under a temporary directory.
#include "DeepTree.h"
#include "DuplicateName.h"
#include "OriginalsArchive.h"
#include "TestEnv.h"
#include "TransferEngine.h"
#include "TreeFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <sys/mount.h>
#include <zip.h>

using namespace fixture;
using rv::platform::Fd;

namespace {

// Callable wrapper that builds a new TTransferEngine for each paste and hands it this object's
// cancel flag and the caller's progress callback. The callback can therefore set cancel on the
// very Paste that is running.
struct Paste
{
    // Shared by every engine this Paste builds and never reset here, so once a test sets it, any
    // later call on the same Paste would start already cancelled.
    std::atomic<bool> cancel{false};
    // Progress is reported at every block and item, so that a test can cancel at a chosen point.
    TransferResult operator()(TransferOperation op, const QList<QByteArray> &sources,
                              const QByteArray &target,
                              const TTransferEngine::ProgressFn &progress = {})
    {
        // The engine lives only for this one call.
        TTransferEngine engine(cancel, progress, std::chrono::milliseconds(0));
        return engine.paste(op, sources, target);
    }
};

// Joins each error as "item | reason" on its own line, for use as a QVERIFY2 failure message. A
// result with no errors gives empty text.
QByteArray errorsText(const TransferResult &r)
{
    QByteArray text;
    for (const TransferError &e : r.errors)
        text += e.item.toUtf8() + " | " + e.reason.toUtf8() + '\n';
    return text;
}

// Returns the space the file actually occupies on disk, not its length. st_blocks counts 512-byte
// units, so 16 blocks give 8192 bytes. lstat measures a link itself rather than its target, and
// the result is -1 when the path cannot be stat'ed.
qint64 allocatedBytes(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// Keeps the codes in the order the engine reported them, so a test can compare the whole list,
// count included.
QList<int> errorCodes(const TransferResult &r)
{
    QList<int> codes;
    for (const TransferError &e : r.errors)
        codes << e.code;
    return codes;
}

} // namespace

// Each test slot runs between init and cleanup on a fresh src and dst pair inside the one
// temporary directory held by m_dir.
class tst_TransferEngine : public QObject
{
    Q_OBJECT

private slots:
    // mkpath also recreates the root if cleanup removed it, so every slot starts with both folders
    // present and empty.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // From here on, paths are handled as local 8-bit bytes, which is what the engine and the
        // fixture helpers take.
        m_root = m_dir.path().toLocal8Bit();
        m_src = m_root + "/src";
        m_dst = m_root + "/dst";
        QDir().mkpath(QFile::decodeName(m_src));
        QDir().mkpath(QFile::decodeName(m_dst));
    }
    void cleanup()
    {
        removeTree(m_root);
    }

    void copyThreeFiles()
    {
        writeFile(m_src + "/a.txt", "alpha", 1111111111);
        // 3 MiB plus 17 bytes, so the file does not end on a whole block. The same randomBytes
        // arguments give the same bytes, which attributesNotKeptAreAWarning relies on when it
        // compares a re-made buffer to the file.
        writeFile(m_src + "/b.bin", randomBytes(3 * 1024 * 1024 + 17, 1), 1222222222);
        writeFile(m_src + "/empty", "");
        ::chmod((m_src + "/a.txt").constData(), 0600);
        // The existing target is longer than the new "alpha". An exact snapshot match therefore
        // also proves no old trailing bytes survive.
        writeFile(m_dst + "/a.txt", "old content that is longer");   // replaced without a question
        const auto before = snapshot(m_src);

        Paste paste;
        TransferProgress last;
        const auto r = paste(TransferOperation::Copy,
                             {m_src + "/a.txt", m_src + "/b.bin", m_src + "/empty"}, m_dst,
                             [&](const TransferProgress &p) { last = p; });
        QVERIFY2(r.succeeded(), errorsText(r));
        QCOMPARE(r.items, 3);
        // The target must equal the source snapshot, so the longer old a.txt was replaced
        // entirely.
        QCOMPARE(snapshot(m_dst), before);   // content, permission bits and times
        QCOMPARE(snapshot(m_src), before);
        QCOMPARE(last.itemsDone, 3);
        QCOMPARE(last.bytesDone, last.bytesTotal);
        // 5 bytes of "alpha" plus 3145745 bytes of b.bin plus 0 for the empty file makes 3145750.
        // Since bytesDone equals this at the end, the progress totals span all items.
        QCOMPARE(last.bytesTotal, qint64(5 + 3 * 1024 * 1024 + 17));
    }

    void moveFolderMerges_data()
    {
        QTest::addColumn<bool>("crossFilesystem");
        QTest::newRow("same filesystem") << false;
        QTest::newRow("across filesystems") << true;
    }
    void moveFolderMerges()
    {
        QFETCH(bool, crossFilesystem);
        // The mount is attempted for both rows but only used as the target when crossFilesystem is
        // set.
        TmpfsMount mount("size=64m");
        if (crossFilesystem && !mount.isValid())
            QSKIP("mounting a tmpfs needs root; cross-filesystem move not tried");
        const QByteArray target = crossFilesystem ? mount.path() : m_dst;

        writeFile(m_src + "/Projet/shared.txt", "new shared");
        writeFile(m_src + "/Projet/only-src.txt", "from source");
        writeFile(m_src + "/Projet/sub/deep.txt", randomBytes(1024 * 1024, 2));
        writeFile(m_src + "/Projet/newsub/x", "x");
        writeFile(target + "/Projet/shared.txt", "old shared");
        writeFile(target + "/Projet/only-dst.txt", "kept");
        writeFile(target + "/Projet/sub/other.txt", "kept too");
        auto expected = snapshot(m_src + "/Projet");
        // Files that exist only in the target must come through the merge unchanged, so they are
        // added to what is expected.
        expected["only-dst.txt"] = snapshot(target + "/Projet")["only-dst.txt"];
        expected["sub/other.txt"] = snapshot(target + "/Projet")["sub/other.txt"];
        expected.remove("sub");   // merged folders keep their own mode

        Paste paste;
        const auto r = paste(TransferOperation::Move, {m_src + "/Projet"}, target);
        QVERIFY2(r.succeeded(), errorsText(r));
        auto merged = snapshot(target + "/Projet");
        // Dropped on both sides for the same reason as in the expected map, so the comparison
        // ignores the merged folder's own mode.
        merged.remove("sub");
        QCOMPARE(merged, expected);
        // The whole source folder is gone after the move, even though its contents were merged
        // into an existing folder.
        QVERIFY(!exists(m_src + "/Projet"));
    }

    void crossFilesystemMoveKeepsEveryByte()
    {
        TmpfsMount mount("size=64m");
        if (!mount.isValid())
            QSKIP("mounting a tmpfs needs root; cross-filesystem move not tried");
        writeFile(m_src + "/big.bin", randomBytes(9 * 1024 * 1024 + 3, 3), 1300000000);
        writeFile(m_src + "/tree/a/b/c.txt", "c");
        ::symlink("a/b/c.txt", (m_src + "/tree/link").constData());
        ::chmod((m_src + "/tree/a").constData(), 0751);
        // Snapshots are keyed by path relative to the folder given, so the big file's entry can be
        // compared on its own after the move.
        const auto big = snapshot(m_src)["big.bin"];
        const auto tree = snapshot(m_src + "/tree");

        Paste paste;
        const auto r = paste(TransferOperation::Move, {m_src + "/big.bin", m_src + "/tree"},
                             mount.path());
        QVERIFY2(r.succeeded(), errorsText(r));
        QCOMPARE(snapshot(mount.path())["big.bin"], big);
        QCOMPARE(snapshot(mount.path() + "/tree"), tree);
        // Nothing of either item is left behind in the source.
        QVERIFY(snapshot(m_src).isEmpty());
    }

    // A disk that fills part-way: the item that did not fit keeps its source and leaves no
    // partial copy; what fitted is moved.
    void moveToFullDiskKeepsSource()
    {
        // A 1 MiB volume: the four-byte file fits, while the 4 MiB file cannot.
        TmpfsMount mount("size=1m");
        if (!mount.isValid())
            QSKIP("mounting a tmpfs needs root; disk-full move not tried");
        writeFile(m_src + "/Dossier/small.txt", "fits");
        writeFile(m_src + "/Dossier/huge.bin", randomBytes(4 * 1024 * 1024, 4));
        const auto huge = snapshot(m_src)["Dossier/huge.bin"];

        Paste paste;
        const auto r = paste(TransferOperation::Move, {m_src + "/Dossier"}, mount.path());
        // Only the file that did not fit is reported; the folder and small.txt are not.
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.first().item.endsWith(QLatin1String("huge.bin")));
        QCOMPARE(snapshot(m_src)["Dossier/huge.bin"], huge);
        QVERIFY(!exists(m_src + "/Dossier/small.txt"));
        QCOMPARE(readFile(mount.path() + "/Dossier/small.txt"), QByteArray("fits"));
        QVERIFY(!exists(mount.path() + "/Dossier/huge.bin"));
        // No temporary file is left anywhere under the full volume.
        QVERIFY(partFiles(mount.path()).isEmpty());
    }

    // A copy that fails part-way (file-size limit in a child process) keeps the file it was
    // to replace, leaves no partial file, reports the item and goes on with the next one.
    void failingCopyKeepsReplacedFile()
    {
        // The 2 MiB source is twice the child's 1048576-byte file-size limit, so its copy fails
        // halfway. small.txt stays under the limit.
        writeFile(m_src + "/big.bin", randomBytes(2 * 1024 * 1024, 5));
        writeFile(m_src + "/small.txt", "small");
        writeFile(m_dst + "/big.bin", "precious old version");
        QProcess child;
        // The helper program takes the limit, the operation, the target folder and then the
        // sources, and prints a summary that is checked below.
        child.start(QStringLiteral(TRANSFER_CHILD),
                    {QStringLiteral("1048576"), QStringLiteral("copy"), QFile::decodeName(m_dst),
                     QFile::decodeName(m_src + "/big.bin"), QFile::decodeName(m_src + "/small.txt")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        // One item succeeded and one failed, without a cancel.
        QVERIFY2(out.startsWith("items=1 errors=1 cancelled=0"), out);
        QVERIFY2(out.contains("big.bin"), out);
        QCOMPARE(readFile(m_dst + "/big.bin"), QByteArray("precious old version"));
        QCOMPARE(readFile(m_dst + "/small.txt"), QByteArray("small"));
        QVERIFY(partFiles(m_dst).isEmpty());
    }

    // A missing source listed first must not stop the readable one after it.
    void unreadableItemsAreReportedAndOthersGoOn()
    {
        writeFile(m_src + "/ok.txt", "ok");
        Paste paste;
        const auto r = paste(TransferOperation::Copy, {m_src + "/missing.txt", m_src + "/ok.txt"},
                             m_dst);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.first().item.endsWith(QLatin1String("missing.txt")));
        QVERIFY(!r.errors.first().reason.isEmpty());
        QCOMPARE(readFile(m_dst + "/ok.txt"), QByteArray("ok"));

        // A target folder that does not exist gives exactly one error for the one item.
        const auto r2 = paste(TransferOperation::Copy, {m_src + "/ok.txt"}, m_root + "/nowhere");
        QCOMPARE(r2.errors.size(), 1);
    }

    void kindClashTouchesNothing_data()
    {
        QTest::addColumn<bool>("sourceIsFolder");
        QTest::newRow("file onto folder") << false;
        QTest::newRow("folder onto file") << true;
    }
    void kindClashTouchesNothing()
    {
        QFETCH(bool, sourceIsFolder);
        // In the folder row, src/x is a folder and dst/x a plain file. In the other row the kinds
        // are swapped, so the name clashes but the kinds differ.
        writeFile(sourceIsFolder ? m_src + "/x/inner" : m_src + "/x", "source");
        writeFile(sourceIsFolder ? m_dst + "/x" : m_dst + "/x/inner", "target");
        // The snapshot covers both src and dst, so nothing may change on either side.
        const auto before = snapshot(m_root);
        // Both operations must refuse with one error. Since nothing changes, the move runs on the
        // same state the copy saw.
        for (auto op : {TransferOperation::Copy, TransferOperation::Move}) {
            Paste paste;
            const auto r = paste(op, {m_src + "/x"}, m_dst);
            QCOMPARE(r.errors.size(), 1);
            QCOMPARE(snapshot(m_root), before);
        }
    }

    void cancelMidFileLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<int>("operation");
        QTest::newRow("copy, new file") << false << int(TransferOperation::Copy);
        QTest::newRow("copy, replacing a file") << true << int(TransferOperation::Copy);
        QTest::newRow("move across filesystems") << false << int(TransferOperation::Move);
    }
    void cancelMidFileLeavesNoPartialFile()
    {
        QFETCH(bool, replacing);
        QFETCH(int, operation);
        // 128 MiB leaves room for the 40 MiB file in the move row.
        TmpfsMount mount("size=128m");
        QByteArray target = m_dst;
        if (operation == int(TransferOperation::Move)) {
            if (!mount.isValid())
                QSKIP("mounting a tmpfs needs root; cross-filesystem cancel not tried");
            target = mount.path();
        }
        writeFile(m_src + "/done.txt", "completed before the cancel");
        // 40 MiB is large enough that the cancel lands while this file is still being written.
        writeFile(m_src + "/large.bin", randomBytes(40 * 1024 * 1024, 6));
        if (replacing)
            writeFile(target + "/large.bin", "old");
        const auto source = snapshot(m_src);

        Paste paste;
        const auto r = paste(TransferOperation(operation), {m_src + "/done.txt", m_src + "/large.bin"},
                             target, [&](const TransferProgress &p) {
                                 // done.txt is 27 bytes, and bytesDone counts across items, as
                                 // copyThreeFiles' final bytesDone == bytesTotal shows. More than
                                 // 30 therefore means large.bin's data has started.
                                 if (p.currentItem.endsWith(QLatin1String("large.bin"))
                                     && p.bytesDone > 30)   // a block into the large file
                                     paste.cancel = true;
                             });
        // A cancel is reported through the cancelled flag, not as an error.
        QVERIFY(r.cancelled);
        QVERIFY(r.errors.isEmpty());
        // readFile yields "<missing>" for an absent path. A new file must not appear at all, and a
        // replaced one must keep its old content.
        QCOMPARE(readFile(target + "/large.bin"), replacing ? QByteArray("old") : QByteArray("<missing>"));
        // The item finished before the cancel stays in place.
        QCOMPARE(readFile(target + "/done.txt"), QByteArray("completed before the cancel"));
        QVERIFY(partFiles(target).isEmpty());
        // The interrupted item keeps its source; an item moved before the cancel is moved.
        auto expected = source;
        // In the move row, done.txt was moved before the cancel, so it is expected gone from the
        // source.
        if (operation == int(TransferOperation::Move))
            expected.remove("done.txt");
        QCOMPARE(snapshot(m_src), expected);
    }

    // A copy into the folder of its original is a duplicate (below); every other row is
    // refused for both operations.
    void refusedPasteTouchesNothing_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("copyToo");
        // The refusal values are stored as int so they fit a test column.
        const int onto = int(TransferResult::Refusal::OntoItself);
        const int into = int(TransferResult::Refusal::IntoOwnSubfolder);
        // Moving src/f.txt into src names the same path. The copy is skipped, because a copy into
        // its own folder makes a duplicate instead.
        QTest::newRow("file moved onto itself") << QByteArray("src/f.txt") << QByteArray("src") << onto << false;
        QTest::newRow("folder moved onto itself") << QByteArray("src/d") << QByteArray("src") << onto << false;
        QTest::newRow("folder into itself") << QByteArray("src/d") << QByteArray("src/d") << into << true;
        QTest::newRow("folder into own subfolder") << QByteArray("src/d") << QByteArray("src/d/e/f") << into << true;
        // dst/to-e is a symbolic link to src/d/e, made in the slot. The target only reaches inside
        // the source once the link is resolved.
        QTest::newRow("through a link to the subfolder") << QByteArray("src/d") << QByteArray("dst/to-e") << into << true;
        // The whole src folder into its own subfolder src/d.
        QTest::newRow("parent into its child") << QByteArray("src") << QByteArray("src/d") << into << true;
    }
    void refusedPasteTouchesNothing()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        QFETCH(int, refusal);
        QFETCH(bool, copyToo);
        writeFile(m_src + "/f.txt", "f");
        writeFile(m_src + "/d/e/f/g.txt", "g");
        writeFile(m_dst + "/other.txt", "o");
        ::symlink((m_src + "/d/e").constData(), (m_dst + "/to-e").constData());
        const auto before = snapshot(m_root);
        for (auto op : {TransferOperation::Copy, TransferOperation::Move}) {
            if (op == TransferOperation::Copy && !copyToo)
                continue;
            Paste paste;
            // other.txt, a valid item, is listed first. The unchanged snapshot shows the refusal
            // stops the whole paste before even that item is touched.
            const auto r = paste(op, {m_dst + "/other.txt", m_root + '/' + source}, m_root + '/' + target);
            QCOMPARE(int(r.refusal), refusal);
            // refusedItem names the offending source, not the valid item listed before it.
            QCOMPARE(r.refusedItem, QFile::decodeName(m_root + '/' + source));
            QCOMPARE(snapshot(m_root), before);
        }
    }

    void duplicateNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray fr = "copie";
        QTest::newRow("file") << QByteArray("rapport.txt") << false << fr << 1 << QByteArray("rapport (copie).txt");
        QTest::newRow("file, second") << QByteArray("rapport.txt") << false << fr << 2 << QByteArray("rapport (copie 2).txt");
        QTest::newRow("English word") << QByteArray("report.txt") << false << QByteArray("copy") << 2 << QByteArray("report (copy 2).txt");
        QTest::newRow("no extension") << QByteArray("rapport") << false << fr << 1 << QByteArray("rapport (copie)");
        QTest::newRow("dot-file") << QByteArray(".bashrc") << false << fr << 1 << QByteArray(".bashrc (copie)");
        // A leading dot does not start an extension; the mark goes before the last dot, so
        // ".config.json" becomes ".config (copie).json".
        QTest::newRow("dot-file with extension") << QByteArray(".config.json") << false << fr << 1 << QByteArray(".config (copie).json");
        // A trailing dot is not treated as an empty extension, so the mark goes after it.
        QTest::newRow("trailing dot") << QByteArray("notes.") << false << fr << 1 << QByteArray("notes. (copie)");
        // ".tar.gz" is kept whole as the extension, so the mark goes before ".tar".
        QTest::newRow("tar archive") << QByteArray("sauvegarde.tar.gz") << false << fr << 1 << QByteArray("sauvegarde (copie).tar.gz");
        // A folder has no extension, so its dot stays inside the name and the mark goes at the
        // end.
        QTest::newRow("folder with a dot") << QByteArray("v1.2") << true << fr << 1 << QByteArray("v1.2 (copie)");
        // An existing bare mark counts as 1. With n = 1 the result is 1 + 1 = 2, giving "(copie
        // 2)".
        QTest::newRow("already a copy") << QByteArray("rapport (copie).txt") << false << fr << 1 << QByteArray("rapport (copie 2).txt");
        QTest::newRow("already a second copy") << QByteArray("rapport (copie 2).txt") << false << fr << 1 << QByteArray("rapport (copie 3).txt");
        // The count adds n to the existing number: 9 + 2 = 11.
        QTest::newRow("copy folder counts on") << QByteArray("Projets (copie 9)") << true << fr << 2 << QByteArray("Projets (copie 11)");
        // "(copie 1)" is not taken as a mark, so a new mark is appended after it.
        QTest::newRow("(copie 1) is no mark") << QByteArray("a (copie 1).txt") << false << fr << 1 << QByteArray("a (copie 1) (copie).txt");
        // Only a mark in the given word counts; "(copy)" is left as part of the name when the word
        // is "copie".
        QTest::newRow("other word is no mark") << QByteArray("a (copy).txt") << false << fr << 1 << QByteArray("a (copy) (copie).txt");
        // A name that is not valid UTF-8 keeps its bytes; 0xe9 is carried through as is.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << false << fr << 1 << QByteArray("caf\xe9 (copie).txt");
        QByteArray accents;
        for (int i = 0; i < 125; ++i)
            accents += "\xc3\xa9";   // 250 bytes of "é"
        QByteArray cut;
        for (int i = 0; i < 121; ++i)
            cut += "\xc3\xa9";
        // 255 minus 8 for " (copie)" and 4 for ".txt" leaves 243 bytes. 243 would split a two-byte
        // character, so the stem is cut to 242 bytes, 121 characters, and the result is 254 bytes.
        QTest::newRow("long name cut between characters") << accents + ".txt" << false << fr << 1
                                                           << cut + " (copie).txt";
    }
    void duplicateNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(QByteArray, word);
        QFETCH(int, n);
        QFETCH(QByteArray, expected);
        const QByteArray made = duplicateCandidate(name, folder, word, n);
        QCOMPARE(made, expected);
        // Every made name fits the 255-byte limit.
        QVERIFY(made.size() <= 255);
    }

    // Copies pasted into their own folder take free names and leave the originals alone; the
    // folder's copy holds the whole tree.
    void copyIntoOwnFolderMakesDuplicates()
    {
        writeFile(m_src + "/rapport.txt", "r", 1111111111);
        // An existing "(copie)" copy, so the first new copy of rapport.txt must take the next free
        // number.
        writeFile(m_src + "/rapport (copie).txt", "older copy");
        writeFile(m_src + "/d/e/g.txt", "g");
        ::symlink("rapport.txt", (m_src + "/lien").constData());
        const auto before = snapshot(m_src);
        Paste paste;
        // The expected result: rapport.txt becomes "rapport (copie 2).txt", since "(copie)" is
        // taken. The folder becomes "d (copie)" with its whole tree, and the link becomes "lien
        // (copie)".
        auto r = paste(TransferOperation::Copy, {m_src + "/rapport.txt", m_src + "/d", m_src + "/lien"}, m_src);
        QVERIFY2(r.succeeded(), errorsText(r));
        // A second paste of the same file takes "(copie 3)", the next free name.
        r = paste(TransferOperation::Copy, {m_src + "/rapport.txt"}, m_src);
        QVERIFY2(r.succeeded(), errorsText(r));
        {
            std::atomic<bool> noCancel{false};
            // A separate engine with its own cancel flag and no progress callback, needed here so
            // the duplicate word can be changed.
            TTransferEngine engine(noCancel);
            // With "copy" as the word, the existing "(copie)" names are not marks of this word,
            // and "rapport (copy).txt" is free.
            engine.setDuplicateWord("copy");
            r = engine.paste(TransferOperation::Copy, {m_src + "/rapport.txt"}, m_src);
            QVERIFY2(r.succeeded(), errorsText(r));
        }
        auto after = snapshot(m_src);
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(after.take(it.key()), it.value());   // nothing replaced
        QCOMPARE(after.keys(), QList<QByteArray>({"d (copie)", "d (copie)/e", "d (copie)/e/g.txt", "lien (copie)",
                                                  "rapport (copie 2).txt", "rapport (copie 3).txt", "rapport (copy).txt"}));
        QCOMPARE(readFile(m_src + "/rapport (copie 2).txt"), QByteArray("r"));
        // The duplicate keeps the original's modification time, written as 1111111111 at setup.
        QCOMPARE(QFileInfo(QFile::decodeName(m_src + "/rapport (copie 2).txt")).lastModified().toSecsSinceEpoch(), 1111111111);
        // The copied link keeps its relative target "rapport.txt", which resolves to the original,
        // not to a copy.
        QCOMPARE(QFileInfo(QFile::decodeName(m_src + "/lien (copie)")).symLinkTarget(), QFile::decodeName(m_src + "/rapport.txt"));
        QVERIFY(partFiles(m_src).isEmpty());
    }

    void linksStayLinks_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("copy") << int(TransferOperation::Copy);
        QTest::newRow("move") << int(TransferOperation::Move);
    }
    void linksStayLinks()
    {
        QFETCH(int, operation);
        writeFile(m_src + "/tree/real/file.txt", "content");
        // A folder outside the pasted tree that a link in the tree points to.
        writeFile(m_root + "/outside/secret.txt", "outside the tree");
        ::symlink("real/file.txt", (m_src + "/tree/relative").constData());
        ::symlink((m_root + "/outside").constData(), (m_src + "/tree/to-outside-folder").constData());
        ::symlink("/nonexistent/target", (m_src + "/tree/dangling").constData());
        ::symlink("real", (m_src + "/top-link").constData());
        // A plain file in the target under the top-level link's name, which the link must replace.
        writeFile(m_dst + "/top-link", "a file the link replaces");
        const auto tree = snapshot(m_src + "/tree");

        Paste paste;
        const auto r = paste(TransferOperation(operation), {m_src + "/tree", m_src + "/top-link"}, m_dst);
        QVERIFY2(r.succeeded(), errorsText(r));
        // The snapshot renders a link as "link:" plus its target, as the next line shows, so the
        // tree's links must arrive as links with the same targets.
        QCOMPARE(snapshot(m_dst + "/tree"), tree);
        QCOMPARE(snapshot(m_dst)["top-link"], QByteArray("link:real"));
        // Neither copying nor moving the tree followed the link into the outside folder.
        QCOMPARE(readFile(m_root + "/outside/secret.txt"), QByteArray("outside the tree"));
        // Either nothing was copied through the link, or the entry is itself a link.
        QVERIFY(!exists(m_dst + "/tree/to-outside-folder/secret.txt")
                || snapshot(m_dst + "/tree")["to-outside-folder"].startsWith("link:"));
    }

    void namesAreBytes()
    {
        // Bytes 0xe9 and 0xff do not form valid UTF-8, so the name must be carried as bytes.
        const QByteArray latin1Name = "caf\xe9-\xff.txt";   // not UTF-8
        writeFile(m_src + "/dir/" + latin1Name, "bytes");
        Paste paste;
        const auto r = paste(TransferOperation::Copy, {m_src + "/dir"}, m_dst);
        QVERIFY2(r.succeeded(), errorsText(r));
        QCOMPARE(readFile(m_dst + "/dir/" + latin1Name), QByteArray("bytes"));
    }

    // Fifty levels of 100-byte names: a path far beyond PATH_MAX, reached through descriptors.
    void treeDeeperThanPathLimit()
    {
        // Fifty levels of 100 bytes plus a slash each come to 5050 bytes below "deep".
        const QByteArray level(100, 'n');
        // The tree is built with mkdirat and openat from one open folder at a time, so no call
        // ever passes the long path.
        int fd = ::open(m_src.constData(), O_RDONLY | O_DIRECTORY);
        ::mkdirat(fd, "deep", 0755);
        int next = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(::mkdirat(fd, level.constData(), 0755), 0);
            next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
        QCOMPARE(::write(file, "bottom", 6), ssize_t(6));
        ::close(file);
        ::close(fd);

        // The copy runs first, from src/deep into dst. The move then takes that copy from dst to
        // root/moved, so the move depends on the copy's output.
        for (auto op : {TransferOperation::Copy, TransferOperation::Move}) {
            const QByteArray target = op == TransferOperation::Copy ? m_dst : m_root + "/moved";
            QDir().mkpath(QFile::decodeName(target));
            Paste paste;
            const auto r = paste(op, {op == TransferOperation::Copy ? m_src + "/deep" : m_dst + "/deep"}, target);
            QVERIFY2(r.succeeded(), errorsText(r));
            // The copy counts every entry: deep, its 50 levels and bottom.txt make 52. The move is
            // expected to report 1, for the single pasted folder.
            QCOMPARE(r.items, op == TransferOperation::Copy ? 52 : 1);
            fd = ::open((target + "/deep").constData(), O_RDONLY | O_DIRECTORY);
            // Descends level by level with openat. It stops early if a level fails to open, and
            // the check after the loop catches that.
            for (int i = 0; i < 50 && fd >= 0; ++i) {
                next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
                ::close(fd);
                fd = next;
            }
            QVERIFY(fd >= 0);
            // Zeroed and larger than the six bytes read, so the content is NUL-terminated when
            // turned into a QByteArray.
            char buffer[16] = {};
            const int in = ::openat(fd, "bottom.txt", O_RDONLY);
            QCOMPARE(::read(in, buffer, sizeof buffer), ssize_t(6));
            QCOMPARE(QByteArray(buffer), QByteArray("bottom"));
            ::close(in);
            ::close(fd);
        }
    }

    // A later item of the paste never replaces an earlier one: two sources of one name, or two
    // names one volume folds into one. The later item is reported and its source kept.
    void laterItemOfOneNameIsKept_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("onFat");
        QTest::addColumn<bool>("inFolder");
        const int copy = int(TransferOperation::Copy), move = int(TransferOperation::Move);
        QTest::newRow("two folders' x.txt, copy") << copy << false << false;
        QTest::newRow("two folders' x.txt, move") << move << false << false;
        // On FAT, "Report.txt" and "report.txt" fold into one name, so the second would land on
        // the first.
        QTest::newRow("Report.txt and report.txt moved onto FAT") << move << true << false;
        QTest::newRow("folder with both names moved onto FAT") << move << true << true;
        QTest::newRow("folder with both names copied onto FAT") << copy << true << true;
    }
    void laterItemOfOneNameIsKept()
    {
        QFETCH(int, operation);
        QFETCH(bool, onFat);
        QFETCH(bool, inFolder);
        // Built for every row; whyNot gives the reason when the volume could not be made.
        FatVolume fat;
        if (onFat && !fat.isValid())
            QSKIP(qPrintable(fat.whyNot()));
        const QByteArray target = onFat ? fat.path() : m_dst;
        QList<QByteArray> files;
        if (onFat)
            files = {m_src + "/Docs/Report.txt", m_src + "/Docs/report.txt"};
        else
            files = {m_src + "/a/x.txt", m_src + "/b/x.txt"};
        // The two contents differ in length, so the placed file shows which source won.
        writeFile(files[0], "first content");
        writeFile(files[1], "second, longer content");
        // In the folder rows, the one source is the Docs folder holding both files; otherwise the
        // two files are pasted directly.
        const QList<QByteArray> sources = inFolder ? QList<QByteArray>{m_src + "/Docs"} : files;

        Paste paste;
        const auto r = paste(TransferOperation(operation), sources, target);
        // Exactly one error, and it is the one for a name already placed by this same paste.
        QCOMPARE(errorCodes(r), QList<int>{TransferError::PlacedByThisPaste});
        // Exactly one content went over; the other stays in its source.
        const QByteArray placedName = inFolder ? "/Docs/" + files[0].mid(files[0].lastIndexOf('/') + 1)
                                               : files[0].mid(files[0].lastIndexOf('/'));
        const QByteArray placed = readFile(target + placedName);
        // Which of the two lands is not fixed, only that exactly one does.
        QVERIFY2(placed == "first content" || placed == "second, longer content", placed);
        // The reported item is the source that was kept.
        const QByteArray keptSource = r.errors.first().item.toLocal8Bit();
        QVERIFY(keptSource == files[0] || keptSource == files[1]);
        // The kept source holds the content that did not go over.
        QVERIFY(readFile(keptSource) != placed);
        QVERIFY(exists(keptSource));
        if (operation == int(TransferOperation::Copy)) {
            QCOMPARE(readFile(files[0]), QByteArray("first content"));
            QCOMPARE(readFile(files[1]), QByteArray("second, longer content"));
        } else {
            // In a move, the other source, the one that went over, no longer exists.
            QVERIFY(!exists(keptSource == files[0] ? files[1] : files[0]));
        }
        QVERIFY(partFiles(target).isEmpty());
    }

    // A volume that keeps no permissions or owners: the content is what matters; the lost
    // attributes make one warning, never a failed or deleted copy.
    void attributesNotKeptAreAWarning()
    {
        FatVolume fat;
        if (!fat.isValid())
            QSKIP(qPrintable(fat.whyNot()));
        writeFile(m_src + "/tree/a.txt", "a");
        writeFile(m_src + "/tree/sub/b.bin", randomBytes(300000, 9));
        ::chmod((m_src + "/tree/sub/b.bin").constData(), 0640);
        ::chown((m_src + "/tree/a.txt").constData(), 1234, 1234);
        // The copy runs first, and its output is removed before the move, so the move does not
        // merge into it.
        for (auto op : {TransferOperation::Copy, TransferOperation::Move}) {
            const auto before = snapshot(m_src + "/tree");
            Paste paste;
            const auto r = paste(op, {m_src + "/tree"}, fat.path());
            QVERIFY2(r.errors.isEmpty(), errorsText(r));
            // Lost permissions and owners are counted and the first one is described, while errors
            // stay empty.
            QVERIFY(r.attributesNotKept > 0);
            QVERIFY(!r.firstAttributeWarning.reason.isEmpty());
            QCOMPARE(readFile(fat.path() + "/tree/a.txt"), QByteArray("a"));
            QVERIFY(readFile(fat.path() + "/tree/sub/b.bin") == randomBytes(300000, 9));
            QVERIFY(partFiles(fat.path()).isEmpty());
            // After the copy the source is unchanged; after the move it is gone.
            if (op == TransferOperation::Copy) {
                QCOMPARE(snapshot(m_src + "/tree"), before);
                removeTree(fat.path() + "/tree");
            } else {
                QVERIFY(!exists(m_src + "/tree"));
            }
        }
    }

    // "mount --bind A/sub view", then A pasted into view: the target is inside the source
    // although no path says so. Refused before anything is touched.
    void pasteIntoBindMountOfOwnSubfolderIsRefused_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("copy") << int(TransferOperation::Copy);
        QTest::newRow("move") << int(TransferOperation::Move);
    }
    void pasteIntoBindMountOfOwnSubfolderIsRefused()
    {
        QFETCH(int, operation);
        // Bind mounts need root, so the test is skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("a bind mount needs root");
        writeFile(m_src + "/A/sub/deep/f.txt", "f");
        writeFile(m_src + "/A/g.txt", "g");
        QDir().mkpath(QFile::decodeName(m_dst + "/view"));
        // dst/view shows src/A/sub, so pasting A into view would put A inside its own subfolder.
        const auto bind = deeptree::Mount::bind(m_src + "/A/sub", m_dst + "/view");
        QVERIFY(bind.ok());
        const auto before = snapshot(m_src);
        Paste paste;
        const auto r = paste(TransferOperation(operation), {m_src + "/A"}, m_dst + "/view");
        // The bind is detected and the paste is refused as a paste into its own subfolder.
        QCOMPARE(int(r.refusal), int(TransferResult::Refusal::IntoOwnSubfolder));
        QCOMPARE(r.refusedItem, QFile::decodeName(m_src + "/A"));
        QCOMPARE(snapshot(m_src), before);
    }

    // A bind mount made while the copy runs shows the copy's own output inside the source:
    // the copy must not descend into a folder it created.
    void copyNeverDescendsIntoItsOwnOutput()
    {
        if (::geteuid() != 0)
            QSKIP("a bind mount needs root");
        writeFile(m_src + "/A/file.txt", "content");
        // An empty folder inside the source, which later becomes the mount point.
        QDir().mkpath(QFile::decodeName(m_src + "/A/z"));
        // Held in an optional so the mount is made only once, from inside the progress callback.
        std::optional<deeptree::Mount> bind;
        Paste paste;
        const auto r = paste(TransferOperation::Copy, {m_src + "/A"}, m_dst, [&](const TransferProgress &) {
            // On the first progress after dst/A exists, dst/A is bound onto src/A/z. From then on,
            // src/A/z shows the copy's own output.
            if (!bind && exists(m_dst + "/A"))
                bind.emplace(deeptree::Mount::bind(m_dst + "/A", m_src + "/A/z"));
        });
        QVERIFY(bind && bind->ok());
        // The only error is for z, reported as a folder of this paste.
        QCOMPARE(errorCodes(r), QList<int>{TransferError::FolderOfThisPaste});
        QVERIFY(r.errors.first().item.endsWith(QLatin1String("/A/z")));
        // Resetting destroys the Mount object before the final checks.
        bind.reset();
        QCOMPARE(readFile(m_dst + "/A/file.txt"), QByteArray("content"));
        // The copy did not recurse into its own output through z.
        QVERIFY(!exists(m_dst + "/A/z/A"));
    }

    // A copy killed part-way (here by the file-size limit's signal) leaves no file under the
    // item's name: only a temporary that tells what it is by its name.
    void killedCopyLeavesNoFileUnderItsName()
    {
        // 3 MiB against a 1048576-byte limit, so the child stops partway through the file.
        writeFile(m_src + "/big.bin", randomBytes(3 * 1024 * 1024, 10));
        QProcess child;
        child.start(QStringLiteral(TRANSFER_CHILD),
                    {QStringLiteral("kill:1048576"), QStringLiteral("copy"), QFile::decodeName(m_dst),
                     QFile::decodeName(m_src + "/big.bin")});
        QVERIFY(child.waitForFinished(60000));
        // The child was killed rather than exiting normally.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(!exists(m_dst + "/big.bin"));
        const QList<QByteArray> parts = partFiles(m_dst);
        QCOMPARE(parts.size(), 1);
        // The one leftover is a temporary named ".rv-…part", not the item's own name.
        QVERIFY2(parts.first().startsWith(".rv-") && parts.first().endsWith(".part"), parts.first());
    }

    void sparseFilesKeepTheirHoles_data()
    {
        // Each listed offset gets 8 KiB of data; everything else in the file is a hole.
        QTest::addColumn<QList<qint64>>("dataAt");   // 8 KiB of data at each offset
        QTest::addColumn<qint64>("size");
        const qint64 mib = 1024 * 1024;
        QTest::newRow("data, then a hole to the end") << QList<qint64>{0} << 40 * mib;
        QTest::newRow("holes around data") << QList<qint64>{17 * mib, 33 * mib + 4096} << 40 * mib;
        QTest::newRow("only a hole") << QList<qint64>{} << 40 * mib;
        // The data ends exactly at the file's size, so there is no trailing hole.
        QTest::newRow("data at the very end") << QList<qint64>{40 * mib - 8192} << 40 * mib;
    }
    void sparseFilesKeepTheirHoles()
    {
        QFETCH(QList<qint64>, dataAt);
        QFETCH(qint64, size);
        const QByteArray path = m_src + "/sparse.img";
        {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            // ftruncate sets the full size without writing, which leaves the whole file as a hole
            // before the pwrite calls.
            QCOMPARE(::ftruncate(fd, size), 0);
            const QByteArray data = randomBytes(8192, 11);
            for (const qint64 at : dataAt)
                QCOMPARE(::pwrite(fd, data.constData(), data.size(), at), ssize_t(data.size()));
            ::close(fd);
        }
        // If the source already occupies its full size, the filesystem keeps no holes and the test
        // has nothing to prove.
        if (allocatedBytes(path) >= size)
            QSKIP("this filesystem does not keep holes");
        Paste paste;
        TransferProgress last;
        const auto r = paste(TransferOperation::Copy, {path}, m_dst, [&](const TransferProgress &p) { last = p; });
        QVERIFY2(r.succeeded(), errorsText(r));
        QVERIFY(readFile(m_dst + "/sparse.img") == readFile(path));
        // The copy may occupy at most 64 KiB more than the source; a filled-in hole would far
        // exceed that.
        QVERIFY2(allocatedBytes(m_dst + "/sparse.img") <= allocatedBytes(path) + 64 * 1024,
                 QByteArray::number(allocatedBytes(m_dst + "/sparse.img")));
        // Holes count toward progress, so bytesDone reaches the full 40 MiB.
        QCOMPARE(last.bytesDone, size);
    }

    // A file still being written while a move copies it: the source is kept, not deleted with
    // what was written after the copy read it.
    void moveKeepsSourceChangedDuringCopy()
    {
        TmpfsMount mount("size=64m");
        if (!mount.isValid())
            QSKIP("mounting a tmpfs needs root; cross-filesystem move not tried");
        writeFile(m_src + "/growing.log", randomBytes(10 * 1024 * 1024, 12));
        writeFile(m_src + "/quiet.txt", "unchanged");
        // Makes sure the append happens only once.
        bool appended = false;
        Paste paste;
        const auto r = paste(TransferOperation::Move, {m_src + "/growing.log", m_src + "/quiet.txt"},
                             mount.path(), [&](const TransferProgress &p) {
            // Fires on the first progress inside growing.log once some bytes are copied, so the
            // append lands after the copy has begun reading.
            if (!appended && p.currentItem.endsWith(QLatin1String("growing.log")) && p.bytesDone > 0) {
                appended = true;
                const int fd = ::open((m_src + "/growing.log").constData(), O_WRONLY | O_APPEND);
                QCOMPARE(::write(fd, "late line\n", 10), ssize_t(10));
                ::close(fd);
            }
        });
        QVERIFY(appended);
        // Only growing.log is reported, with the source-changed code.
        QCOMPARE(errorCodes(r), QList<int>{TransferError::SourceChanged});
        QVERIFY(readFile(m_src + "/growing.log").endsWith("late line\n"));
        // quiet.txt, which did not change, was moved as usual.
        QVERIFY(!exists(m_src + "/quiet.txt"));
        QCOMPARE(readFile(mount.path() + "/quiet.txt"), QByteArray("unchanged"));
    }

    // A tree far deeper than the descriptors a process may hold: the walk keeps a bounded
    // number open, in the source and in the target.
    void treeDeeperThanDescriptorLimit_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("copy") << int(TransferOperation::Copy);
        QTest::newRow("move across filesystems") << int(TransferOperation::Move);
    }
    void treeDeeperThanDescriptorLimit()
    {
        QFETCH(int, operation);
        // 1500 nested levels, far more than the 256-descriptor limit set below.
        constexpr int kLevels = 1500;
        // nr_inodes=20000 leaves room for the 3000 entries of the chain.
        TmpfsMount mount("size=64m,nr_inodes=20000");
        const bool move = operation == int(TransferOperation::Move);
        if (move && !mount.isValid())
            QSKIP("mounting a tmpfs needs root; cross-filesystem move not tried");
        {
            Fd top(::open(m_src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            QCOMPARE(deeptree::makeChain(top.get(), kLevels).size(), kLevels + 1);
        }
        const QByteArray target = move ? mount.path() : m_dst;
        TransferResult r;
        {
            // The limit applies only within this block, around the paste.
            const deeptree::DescriptorLimit limit(256);
            QVERIFY(limit.ok());
            Paste paste;
            r = paste(TransferOperation(operation), {m_src + "/d1"}, target);
        }
        QVERIFY2(r.succeeded(), errorsText(r).left(2000));
        // 3000 items, one folder and one file "f" for each level, as the check below expects.
        QCOMPARE(r.items, move ? 2 * kLevels : 2 * kLevels);
        // Down to the last level, every folder holds its file.
        Fd at(::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Walks down one level at a time, checking each folder holds its file "f".
        for (int level = 1; level <= kLevels && at.isValid(); ++level) {
            at.reset(::openat(at.get(), deeptree::levelName(level).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            QVERIFY2(at.isValid() && ::faccessat(at.get(), "f", F_OK, 0) == 0, QByteArray::number(level));
        }
        // After a move the source chain is gone; after a copy it is still there.
        QCOMPARE(exists(m_src + "/d1"), !move);
    }

    void trashGathersErrors()
    {
        QStringList trashed;
        const std::atomic<bool> cancel{false};
        TTransferEngine engine(cancel);
        // The callback does the trashing. An empty string means success, and any other string is
        // the reason for failure.
        const auto r = engine.trash({"/x/a", "/x/b", "/x/c"}, [&](const QByteArray &path) -> QString {
            trashed << QString::fromUtf8(path);
            return path.endsWith('b') ? QStringLiteral("refusé") : QString();
        });
        // Every path is tried, in order, including those after the failure.
        QCOMPARE(trashed, QStringList({"/x/a", "/x/b", "/x/c"}));
        // Two of the three succeeded; the failure is reported with its callback's own reason.
        QCOMPARE(r.items, 2);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors.first().item, QStringLiteral("/x/b"));
        QCOMPARE(r.errors.first().reason, QStringLiteral("refusé"));
    }

    // Two replaced files and a replaced folder go into one archive, byte for byte, under
    // their paths relative to the target folder.
    void archiveHoldsReplacedItems()
    {
        writeFile(m_dst + "/one.txt", "first old file");
        writeFile(m_dst + "/two.bin", randomBytes(300000, 7));
        writeFile(m_dst + "/Folder/inner.txt", "inner old");
        writeFile(m_dst + "/Folder/deep/more.txt", "deeper old");
        QDir().mkpath(QFile::decodeName(m_dst + "/Folder/empty"));
        ::symlink("inner.txt", (m_dst + "/Folder/link").constData());
        const auto old = snapshot(m_dst);

        // The name is built from the target folder and the time to the millisecond. 2024-05-17
        // 14:03:27.123 becomes "_RV-(originaux)2024-05-17_14-03-27-123.zip".
        const QString name = originalsArchiveName(QFile::decodeName(m_dst),
                                                  QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27, 123)));
        QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("_RV-(originaux)2024-05-17_14-03-27-123.zip"));
        // The archive is written inside m_dst itself, next to the items it holds.
        TOriginalsArchive archive(QFile::encodeName(name));
        for (const char *item : {"one.txt", "two.bin", "Folder"})
            QCOMPARE(archive.addItem(m_dst + '/' + item, item), QString());

        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(name).constData(), ZIP_RDONLY, &error);
        QVERIFY(zip);
        QMap<QByteArray, QByteArray> entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(zip, i, 0, &st);
            // Sized from the entry's stat so the whole entry is read in one call.
            QByteArray data(st.size, Qt::Uninitialized);
            zip_file_t *f = zip_fopen_index(zip, i, 0);
            QCOMPARE(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
            zip_fclose(f);
            entries[st.name] = data;
        }
        zip_close(zip);
        // Folders appear with a trailing slash, and an empty folder gets its own entry.
        const QList<QByteArray> names = {"Folder/", "Folder/deep/", "Folder/deep/more.txt",
                                         "Folder/empty/", "Folder/inner.txt", "Folder/link",
                                         "one.txt", "two.bin"};
        QCOMPARE(entries.keys(), names);
        for (const char *file : {"one.txt", "two.bin", "Folder/inner.txt", "Folder/deep/more.txt"})
            QCOMPARE(entries[file], readFile(m_dst + '/' + file));
        // The link is stored as its target text, not as the content of inner.txt.
        QCOMPARE(entries["Folder/link"], QByteArray("inner.txt"));
        auto after = snapshot(m_dst);   // archiving changed nothing but adding the archive
        // Exactly one new entry: the archive file itself.
        QCOMPARE(after.remove(QFile::encodeName(QFileInfo(name).fileName())), 1);
        QCOMPARE(after, old);

        // The name stays unique when the millisecond is already taken.
        QVERIFY(originalsArchiveName(QFile::decodeName(m_dst),
                                     QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27, 123)))
                    .endsWith(QLatin1String("27-124.zip")));
    }

    void archiveFailureKeepsEarlierItems()
    {
        writeFile(m_dst + "/kept.txt", "kept");
        const QByteArray name = m_dst + "/archive.zip";
        TOriginalsArchive archive(name);
        QCOMPARE(archive.addItem(m_dst + "/kept.txt", "kept.txt"), QString());
        // A missing item gives a non-empty reason.
        QVERIFY(!archive.addItem(m_dst + "/missing.txt", "missing.txt").isEmpty());
        int error = 0;
        zip_t *zip = zip_open(name.constData(), ZIP_RDONLY, &error);
        QVERIFY(zip);
        // The earlier entry is still in the archive after the failed add.
        QCOMPARE(zip_get_num_entries(zip, 0), zip_int64_t(1));
        zip_close(zip);

        // The folder does not exist; the failure shows up at addItem, as a non-empty reason.
        TOriginalsArchive nowhere(m_root + "/no/such/folder/a.zip");
        QVERIFY(!nowhere.addItem(m_dst + "/kept.txt", "kept.txt").isEmpty());
    }

private:
    // One temporary directory for the whole test object; init and cleanup reuse it between slots.
    QTemporaryDir m_dir;
    QByteArray m_root, m_src, m_dst;
};

RV_TEST_MAIN_CORE(tst_TransferEngine)
#include "tst_transferengine.moc"
