// Whole-folder reads and the per-entry facts a tree walk asks for.
#include "DirReader.h"
#include "FolderScan.h"
#include "TestEnv.h"

#include <QMap>
#include <QTemporaryDir>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

void writeAt(int dirfd, const char *name, const QByteArray &content)
{
    // A short write fails the comparison on the next line.
    const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

QMap<QByteArray, NodeKind> scanned(const FolderScan &scan)
{
    QMap<QByteArray, NodeKind> seen;
    for (const FolderScan::Entry &e : scan.entries()) {
        // QCOMPARE returns with no value on failure, which a function returning a map cannot do,
        // so it sits in a lambda. Length equal to strlen means each name ends with a zero right at
        // its length.
        [&] { QCOMPARE(qsizetype(e.length), qsizetype(std::strlen(e.name))); }();
        // The explicit length keeps bytes that are not UTF-8 exactly as the folder holds them.
        seen.insert(QByteArray(e.name, qsizetype(e.length)), e.type);
    }
    return seen;
}

} // namespace

class tst_FolderScan : public QObject
{
    Q_OBJECT
private slots:
    void listsEveryKindByItsRawName()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        writeAt(fd.get(), "plain", "x");
        writeAt(fd.get(), ".hidden", "x");
        writeAt(fd.get(), "x\xff\xfey", "x");
        QVERIFY(::mkdirat(fd.get(), "sub", 0755) == 0);
        QVERIFY(::symlinkat("sub", fd.get(), "link-to-folder") == 0);
        QVERIFY(::mkfifoat(fd.get(), "pipe", 0600) == 0);

        FolderScan scan;
        QVERIFY(scan.read(fd.get()));
        const QMap<QByteArray, NodeKind> seen = scanned(scan);
        // tmpfs and ext4 fill in the type; a file system that does not leaves it Unknown,
        // and statAt() must then give the same answer.
        const QMap<QByteArray, NodeKind> expected = {
            {"plain", NodeKind::File}, {".hidden", NodeKind::File}, {"x\xff\xfey", NodeKind::File},
            {"sub", NodeKind::Folder}, {"link-to-folder", NodeKind::Link}, {"pipe", NodeKind::Other}};
        // QMap keys come out sorted, so read order does not matter. The equality also shows "."
        // and ".." are not listed.
        QCOMPARE(seen.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            NodeStat st;
            QVERIFY(statAt(fd.get(), it.key().constData(), st));
            QCOMPARE(st.kind, it.value());
            // A scan type of Unknown is accepted; any other value must match the lstat answer.
            if (seen.value(it.key()) != NodeKind::Unknown)
                QCOMPARE(seen.value(it.key()), it.value());
        }
        for (const FolderScan::Entry &e : scan.entries()) {
            NodeStat info;
            QVERIFY(statAt(fd.get(), e.name, info));
            // The inode of each scanned entry must match the one lstat gives for its name.
            QCOMPARE(e.inode, quint64(info.inode));
        }
        NodeStat missing;
        QVERIFY(!statAt(fd.get(), "missing", missing));
    }

    // A folder larger than the first buffer makes it grow while names are read; the names
    // must all survive that, and a small folder read next with the same scan must show only
    // its own entries.
    void largeFolderThenSmallOne()
    {
        QTemporaryDir dir;
        Fd root(openDir(nativePath(dir.path())));
        QVERIFY(::mkdirat(root.get(), "large", 0755) == 0);
        QVERIFY(::mkdirat(root.get(), "small", 0755) == 0);
        Fd large(openDirAt(root.get(), "large"));
        Fd small(openDirAt(root.get(), "small"));
        // 4000 records at about 120 bytes each come to roughly 480000 bytes.
        const int count = 4000;   // about 120 bytes a record: twice the first buffer
        for (int i = 0; i < count; ++i) {
            // The number is left-padded with '0' to 100 bytes, so 7 becomes 99 zeros and "7".
            // Every name has the same length and each is distinct.
            const QByteArray name = QByteArray::number(i).rightJustified(100, '0');
            const int fd = ::openat(large.get(), name.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        writeAt(small.get(), "only", "x");

        FolderScan scan;
        QVERIFY(scan.read(large.get()));
        QCOMPARE(int(scan.entries().size()), count);
        const QMap<QByteArray, NodeKind> seen = scanned(scan);
        QCOMPARE(seen.size(), count);
        QVERIFY(seen.contains(QByteArray::number(0).rightJustified(100, '0')));
        QVERIFY(seen.contains(QByteArray::number(count - 1).rightJustified(100, '0')));

        // The same scan object is reused; seeing only "only" shows the 4000 earlier entries were
        // dropped.
        QVERIFY(scan.read(small.get()));
        QCOMPARE(scanned(scan).keys(), QList<QByteArray>{"only"});
    }

    void unreadableFolderGivesFalse()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        writeAt(fd.get(), "file", "x");
        Fd file(::openat(fd.get(), "file", O_RDONLY | O_CLOEXEC));
        FolderScan scan;
        QVERIFY(scan.read(fd.get()));
        // A failed read leaves no entries from the successful read before it.
        QVERIFY(!scan.read(file.get()));   // not a folder
        QVERIFY(scan.entries().empty());
    }

    void detailsOfAnEntry()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd fd(openDir(root));
        writeAt(fd.get(), "file", QByteArray(1234, 'x'));
        QVERIFY(::symlinkat("file", fd.get(), "link") == 0);
        // Before 1970, with a fraction of a second: the nanoseconds must come back exactly.
        const struct timespec times[2] = {{86400 * 3, 5}, {-86400 * 400 - 1, 250000001}};
        QVERIFY(::utimensat(fd.get(), "file", times, 0) == 0);

        EntryDetails d;
        QVERIFY(detailsAt(fd.get(), "file", DetailAccess | DetailCreation, d));
        QCOMPARE(d.type, NodeKind::File);
        QCOMPARE(d.size, qint64(1234));
        QCOMPARE(d.modifiedNs, (-86400LL * 400 - 1) * 1000000000 + 250000001);
        QCOMPARE(d.accessedNs, 86400LL * 3 * 1000000000 + 5);
        // The creation time is filled in only where hasCreated says the filesystem gave one.
        if (d.hasCreated)
            QVERIFY(d.createdNs > 0);

        EntryDetails byPath;
        QVERIFY(detailsOfPath(joinPath(root, "file").constData(), DetailBasic, byPath));
        QCOMPARE(byPath.size, d.size);
        QCOMPARE(byPath.modifiedNs, d.modifiedNs);
        // DetailBasic fills neither the access time nor the creation time.
        QCOMPARE(byPath.accessedNs, qint64(0));   // not asked for
        QVERIFY(!byPath.hasCreated);

        EntryDetails link;
        QVERIFY(detailsAt(fd.get(), "link", DetailBasic, link));
        QCOMPARE(link.type, NodeKind::Link);
        // 4 is the length of the link's text "file".
        QCOMPARE(link.size, qint64(4));   // the link's own size, not its target's

        QVERIFY(!detailsAt(fd.get(), "missing", DetailBasic, d));
        QVERIFY(!detailsOfPath(joinPath(root, "missing").constData(), DetailBasic, d));
    }

    void readSmallFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("regular file") << QByteArray("names") << true << QByteArray("a\nb\n");
        QTest::newRow("empty file") << QByteArray("empty") << true << QByteArray();
        // The bound is 100 and "big" holds 101 bytes, so it is refused even though it is a plain
        // file.
        QTest::newRow("larger than the bound") << QByteArray("big") << false << QByteArray();
        // The link, pipe and folder rows all give false: only a regular file named directly is
        // read.
        QTest::newRow("link to a file") << QByteArray("link") << false << QByteArray();
        QTest::newRow("pipe without a writer") << QByteArray("pipe") << false << QByteArray();
        QTest::newRow("folder") << QByteArray("sub") << false << QByteArray();
        QTest::newRow("missing") << QByteArray("missing") << false << QByteArray();
    }
    void readSmallFile()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, read);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        writeAt(fd.get(), "names", "a\nb\n");
        writeAt(fd.get(), "empty", "");
        writeAt(fd.get(), "big", QByteArray(101, 'x'));
        QVERIFY(::symlinkat("names", fd.get(), "link") == 0);
        QVERIFY(::mkfifoat(fd.get(), "pipe", 0600) == 0);
        QVERIFY(::mkdirat(fd.get(), "sub", 0755) == 0);

        // "left over" shows that got is replaced on success and emptied on every failure, since
        // each false row expects an empty result.
        std::string got = "left over";
        QCOMPARE(readSmallFileAt(fd.get(), name.constData(), 100, got), read);
        QCOMPARE(QByteArray::fromStdString(got), text);
    }

    void volumeTop()
    {
        Fd system(openDir("/"));
        QVERIFY(isVolumeTop(system.get()));
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        // A folder made inside the temporary location is expected not to be the top of its own
        // volume.
        QVERIFY(!isVolumeTop(fd.get()));
    }
};

RV_TEST_MAIN_CORE(tst_FolderScan)
#include "tst_folderscan.moc"
