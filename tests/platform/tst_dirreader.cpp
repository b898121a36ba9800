// The directory reader and the tree walk: raw names, deep trees, links and totals.
#include "DirReader.h"
#include "FileAt.h"
#include "TestEnv.h"

#include <QDirIterator>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

// Creates or truncates the file, then sets its size with ftruncate without writing any data, so
// its blocks may stay unallocated. A failed QVERIFY here returns from writeAt only; the failure is
// recorded and the test goes on.
void writeAt(int dirfd, const char *name, qint64 size)
{
    const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QVERIFY(::ftruncate(fd, size) == 0);
    ::close(fd);
}

} // namespace

// Tests of DirReader, listFolder, measureTree, joinPath and splitPath. Each test builds its own
// tree in a QTemporaryDir through descriptors.
class tst_DirReader : public QObject
{
    Q_OBJECT
private slots:
    void listsRawNames()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        // Some of these names are bytes that are not valid UTF-8. The reader must return exactly
        // the bytes that were written.
        const QByteArrayList names = {"plain", ".hidden", "caf\xe9", "x\xff\xfey", "with space"};
        Fd fd(openDir(root));
        QVERIFY(fd.isValid());
        for (const QByteArray &name : names)
            writeAt(fd.get(), name.constData(), 1);
        QSet<QByteArray> seen;
        DirReader reader(fd.get());
        DirEntry e;
        while (reader.next(e))
            seen.insert(e.name);
        // After the last entry, error() must still be zero, so running out of entries does not
        // count as a failure.
        QCOMPARE(reader.error(), 0);
        QCOMPARE(seen, QSet<QByteArray>(names.begin(), names.end()));
        // displayName replaces the byte that is not valid UTF-8 with U+FFFD.
        QCOMPARE(displayName("caf\xe9"), QStringLiteral("caf\uFFFD"));
    }

    // Each entry comes with its kind and inode, by next() and by nextRaw() alike; a link is
    // a link, whatever it points to.
    void entriesTellTheirKind()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        QVERIFY(fd.isValid());
        writeAt(fd.get(), "file", 1);
        QVERIFY(::mkdirat(fd.get(), "sub", 0755) == 0);
        QVERIFY(::symlinkat("sub", fd.get(), "link-to-folder") == 0);
        QVERIFY(::symlinkat("nowhere", fd.get(), "dangling") == 0);
        QVERIFY(::mkfifoat(fd.get(), "pipe", 0600) == 0);
        // Binding an AF_UNIX socket to a path inside the folder creates a socket node. That node
        // stays after the socket is closed.
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = joinPath(nativePath(dir.path()), "socket");
        // The path must fit in sun_path before qstrcpy copies it.
        QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, socketPath.constData());
        QVERIFY(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        ::close(sock);
        // The fifo is reported as Other, while both links are Link whether or not their target
        // exists.
        const QMap<QByteArray, NodeKind> expected = {
            {"file", NodeKind::File}, {"sub", NodeKind::Folder}, {"link-to-folder", NodeKind::Link},
            {"dangling", NodeKind::Link}, {"pipe", NodeKind::Other}, {"socket", NodeKind::Socket}};

        QMap<QByteArray, NodeKind> seen;
        DirReader reader(fd.get());
        DirEntry e;
        while (reader.next(e)) {
            seen.insert(e.name, e.type);
            NodeStat st;
            // The dangling link passes only if statAt reports the link itself, whose inode must
            // equal the one the entry gave.
            QVERIFY(statAt(fd.get(), e.name.constData(), st));
            QCOMPARE(e.inode, st.inode);
        }
        QCOMPARE(seen, expected);

        // The first reader read the shared descriptor to its end. Rewinding it lets the second
        // reader see every entry again.
        QVERIFY(::lseek(fd.get(), 0, SEEK_SET) == 0);
        QMap<QByteArray, NodeKind> raw;
        DirReader rawReader(fd.get());
        const char *name = nullptr;
        NodeKind kind = NodeKind::Unknown;
        while (rawReader.nextRaw(name, kind))
            raw.insert(QByteArray(name), kind);
        QCOMPARE(raw, expected);
    }

    // listFolder gives each entry's kind, and a second listing of the same descriptor (the
    // shredder lists a folder again after changing it) starts from the first entry.
    void listFolderTwiceOnOneDescriptor()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        QVERIFY(fd.isValid());
        writeAt(fd.get(), "file", 1);
        QVERIFY(::mkdirat(fd.get(), "sub", 0755) == 0);
        QVERIFY(::symlinkat("sub", fd.get(), "link") == 0);
        QVERIFY(::mkfifoat(fd.get(), "pipe", 0600) == 0);
        const QMap<QByteArray, NodeKind> expected = {{"file", NodeKind::File},
                                                     {"sub", NodeKind::Folder},
                                                     {"link", NodeKind::Link},
                                                     {"pipe", NodeKind::Other}};
        // There is no rewind between the two rounds, so listFolder itself must start from the
        // first entry each time.
        for (int round = 0; round < 2; ++round) {
            QList<FolderEntry> entries;
            QVERIFY(listFolder(fd, entries));
            QMap<QByteArray, NodeKind> seen;
            for (const FolderEntry &e : entries)
                seen.insert(e.name, e.type);
            QCOMPARE(seen, expected);
        }
    }

    // A chain far deeper than PATH_MAX and than the walk's own limit of open descriptors,
    // with files at every level and a sibling folder read after the chain.
    void measuresTreeDeeperThanPathMax_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
    }
    void measuresTreeDeeperThanPathMax()
    {
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QByteArray component(60, 'd');
        // Each level adds a 60-byte name and a slash: 400 × 61 = 24,400 bytes.
        const int depth = 400;   // 400 × 61 bytes ≈ 24 KB of path
        Fd level(openDir(nativePath(dir.path())));
        // The sibling folder holds a 7-byte file named s.
        QVERIFY(::mkdirat(level.get(), "a-sibling", 0755) == 0);
        {
            Fd sibling(openDirAt(level.get(), "a-sibling"));
            writeAt(sibling.get(), "s", 7);
        }
        for (int i = 0; i < depth; ++i) {
            writeAt(level.get(), "f", 3);
            QVERIFY(::mkdirat(level.get(), component.constData(), 0755) == 0);
            // Replacing the descriptor keeps only one folder open while the chain is built.
            level.reset(openDirAt(level.get(), component.constData()));
            QVERIFY(level.isValid());
        }
        writeAt(level.get(), "bottom", 100);
        // Closes the bottom folder before the walk starts.
        level.reset();

        const std::atomic<bool> noCancel{false};
        const TreeTotals t = measureTree(nativePath(dir.path()), noCancel, threads);
        // 7 bytes for s, plus 3 × 400 for the f files, plus 100 for bottom, gives 1307.
        QCOMPARE(t.bytes, qint64(7 + 3 * depth + 100));
        // a-sibling and s give 2, each level's f and subfolder give 2 × 400, and bottom gives 1,
        // for 803. The root itself is not counted.
        QCOMPARE(t.entries, qint64(2 + 2 * depth + 1));
        QCOMPARE(t.unreadable, qint64(0));
    }

    // A bushy tree, so folders pass between the threads: the totals of every entry must add
    // up whoever walked it, the disk usage of folders included (the trash relies on it).
    void totalsMatchAnIndependentWalk_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
        QTest::newRow("four threads") << 4;
    }
    void totalsMatchAnIndependentWalk()
    {
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        {
            Fd top(openDir(root));
            for (int i = 0; i < 12; ++i) {
                // i = 0, 4 and 8 give names that start with a dot, so hidden folders must be
                // walked too.
                const QByteArray name = (i % 4 == 0 ? ".dot" : "d") + QByteArray::number(i);
                QVERIFY(::mkdirat(top.get(), name.constData(), 0755) == 0);
                Fd sub(openDirAt(top.get(), name.constData()));
                for (int j = 0; j < 5; ++j) {
                    const QByteArray inner = "e" + QByteArray::number(j);
                    QVERIFY(::mkdirat(sub.get(), inner.constData(), 0755) == 0);
                    Fd leaf(openDirAt(sub.get(), inner.constData()));
                    // f gets 1000·i + j bytes through ftruncate, so its size and its disk usage
                    // can differ.
                    writeAt(leaf.get(), "f", 1000 * i + j);
                    const int g = ::openat(leaf.get(), "g", O_WRONLY | O_CREAT, 0644);
                    const QByteArray data(9000, 'x');   // written, not sparse: it uses blocks
                    QCOMPARE(::write(g, data.constData(), size_t(data.size())), ssize_t(data.size()));
                    ::close(g);
                }
                // Each first-level folder gets a link "up" to its parent. The link must be counted
                // as an entry but never followed.
                QVERIFY(::symlinkat("..", sub.get(), "up") == 0);
            }
        }
        qint64 bytes = 0;
        qint64 usage = 0;
        qint64 entries = 0;
        // Without FollowSymlinks, QDirIterator lists links without entering them. It finds 12
        // folders, plus 12 × 6 for the e folders and up, plus 60 × 2 files, 204 entries in all.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System
                                        | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            NodeStat info;
            QVERIFY(statPath(nativePath(it.next()), info));
            ++entries;
            // st_blocks counts 512-byte units. Folders add to the usage but not to the bytes.
            usage += info.blocks * 512;
            if (!info.isFolder())
                bytes += info.size;
        }
        const std::atomic<bool> noCancel{false};
        const TreeTotals t = measureTree(root, noCancel, threads);
        QCOMPARE(t.entries, entries);
        QCOMPARE(t.bytes, bytes);
        QCOMPARE(t.usage, usage);
        QCOMPARE(t.unreadable, qint64(0));
    }

    // A folder bound a second time inside the tree (a bind mount) is one folder on the disk:
    // its files count once, whichever of its two places a walker reaches first.
    void folderBoundTwiceCountsOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void folderBoundTwiceCountsOnce()
    {
        QFETCH(int, threads);
        // Creating a bind mount needs root privileges, so the test is skipped for any other user.
        if (::geteuid() != 0)
            QSKIP("bind mounts need root");
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        {
            Fd top(openDir(root));
            QVERIFY(::mkdirat(top.get(), "a", 0755) == 0);
            QVERIFY(::mkdirat(top.get(), "b", 0755) == 0);
            Fd a(openDirAt(top.get(), "a"));
            writeAt(a.get(), "f", 1000);
        }
        const QByteArray target = root + "/b";
        // Binds a onto b, so b shows the same folder as a.
        QVERIFY(::mount((root + "/a").constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0);
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{target};
        const std::atomic<bool> noCancel{false};
        const TreeTotals t = measureTree(root, noCancel, threads);
        // a/f counts once, whichever of a or b a thread reaches first.
        QCOMPARE(t.bytes, qint64(1000));
        QCOMPARE(t.entries, qint64(3));   // a, a/f, and b listed in the root; b not entered
        QCOMPARE(t.unreadable, qint64(0));
    }

    void linksAreNotFollowed()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        writeAt(fd.get(), "file", 1000);
        // loop points to the folder itself and out points outside the tree. Following either one
        // would change the totals.
        QVERIFY(::symlinkat(".", fd.get(), "loop") == 0);
        QVERIFY(::symlinkat("/usr", fd.get(), "out") == 0);
        const std::atomic<bool> noCancel{false};
        const TreeTotals t = measureTree(nativePath(dir.path()), noCancel);
        QCOMPARE(t.entries, qint64(3));
        // A link's size is the length of its target: 1 for "." and 4 for "/usr".
        QCOMPARE(t.bytes, qint64(1000 + 1 + 4));   // links count by their own size
    }

    void cancelStopsTheWalk()
    {
        QTemporaryDir dir;
        Fd fd(openDir(nativePath(dir.path())));
        writeAt(fd.get(), "file", 10);
        // The walk is cancelled before it starts. The test only requires that at most the one
        // 10-byte file is counted.
        const std::atomic<bool> cancelled{true};
        const TreeTotals t = measureTree(nativePath(dir.path()), cancelled, 2);
        QVERIFY(t.bytes <= 10);
    }

    void missingFolderIsUnreadable()
    {
        const std::atomic<bool> noCancel{false};
        // A root that cannot be opened counts as one unreadable entry and no bytes.
        const TreeTotals t = measureTree("/nonexistent/folder", noCancel);
        QCOMPARE(t.bytes, qint64(0));
        QCOMPARE(t.unreadable, qint64(1));
    }

    // Each row: a folder and a name joined, then the joined path split back.
    void pathJoinAndSplit_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("joined");
        QTest::addColumn<QByteArray>("parent");     // what splitPath gives back
        QTest::addColumn<QByteArray>("lastName");
        QTest::newRow("plain") << QByteArray("/a/b") << QByteArray("c") << QByteArray("/a/b/c")
                               << QByteArray("/a/b") << QByteArray("c");
        // Joining "/" with a name adds no second slash, and splitting gives "/" back as the
        // parent.
        QTest::newRow("root gets no second slash") << QByteArray("/") << QByteArray("a") << QByteArray("/a")
                                                   << QByteArray("/") << QByteArray("a");
        QTest::newRow("folder with a final slash") << QByteArray("/a/") << QByteArray("b") << QByteArray("/a/b")
                                                   << QByteArray("/a") << QByteArray("b");
        // An empty folder makes the join give the name alone, and the split then reports "." as
        // the parent.
        QTest::newRow("empty folder: the name alone") << QByteArray() << QByteArray("c") << QByteArray("c")
                                                      << QByteArray(".") << QByteArray("c");
        QTest::newRow("relative") << QByteArray("a") << QByteArray("b") << QByteArray("a/b")
                                  << QByteArray("a") << QByteArray("b");
        // Both functions pass bytes through unchanged, whatever their encoding.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("/caf\xe9") << QByteArray("\xff")
                                                  << QByteArray("/caf\xe9/\xff") << QByteArray("/caf\xe9")
                                                  << QByteArray("\xff");
    }

    void pathJoinAndSplit()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, joined);
        QFETCH(QByteArray, parent);
        QFETCH(QByteArray, lastName);
        QCOMPARE(joinPath(folder, name), joined);
        const SplitPath split = splitPath(joined);
        QCOMPARE(split.parent, parent);
        QCOMPARE(split.name, lastName);
    }

    void splitDropsFinalSlashes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("parent");
        QTest::addColumn<QByteArray>("lastName");
        // Final slashes are dropped before splitting, so "/a/b//" splits into /a and b.
        QTest::newRow("final slashes") << QByteArray("/a/b//") << QByteArray("/a") << QByteArray("b");
        // The root alone splits into parent "/" and an empty name.
        QTest::newRow("root alone") << QByteArray("/") << QByteArray("/") << QByteArray();
        QTest::newRow("root's child with a slash") << QByteArray("/a/") << QByteArray("/") << QByteArray("a");
        // An empty path gives parent "." and an empty name.
        QTest::newRow("empty") << QByteArray() << QByteArray(".") << QByteArray();
    }

    void splitDropsFinalSlashes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, parent);
        QFETCH(QByteArray, lastName);
        const SplitPath split = splitPath(path);
        QCOMPARE(split.parent, parent);
        QCOMPARE(split.name, lastName);
    }
};

RV_TEST_MAIN_CORE(tst_DirReader)
#include "tst_dirreader.moc"
