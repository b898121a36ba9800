/*
 * Tests searchTree and FileSearchEngine on trees built on disk with rvtest::makeTree or the
 * deeptree helpers. Most tests build a tree in a QTemporaryDir, search it with options from
 * withFilter plus one changed field, and compare the set of hit paths relative to the root, so
 * order only matters in the depth-first test. Folder hits come back with a trailing slash.
 * initTestCase must run first, because the date tests depend on the time zone it sets. The engine
 * tests check observer callbacks and stop; agreesWithFind compares the mask matcher with find(1)
 * on a generated tree.
 */
#include "DeepTree.h"
#include "FileSearch.h"
#include "TestEnv.h"
#include "TreeFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

class tst_FileSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sizeBounds_data();
    void sizeBounds();
    void kinds_data();
    void kinds();
    void hidden_data();
    void hidden();
    void writeDateBoundsInLocalTime_data();
    void writeDateBoundsInLocalTime();
    void creationBound();
    void linksAreEntriesOfTheirOwn();
    void namesAreBytes();
    void treeDeeperThanPathLimit();
    void treeDeeperThanDescriptorLimit_data();
    void treeDeeperThanDescriptorLimit();
    void bindMountOfAnAncestorIsNotWalkedAgain();
    void homeTrashIsLeftOut();
    void notRecursive();
    void depthFirstWithinAWorker();
    void totalFileCountMeasuresFoundFolders();
    void batchesAndProgress();
    void stopWaitsAndFinishesOnce();
    void agreesWithFind();
};

namespace {

// Strips the root and one slash from each full path and decodes the rest as UTF-8; a path outside
// the root is kept whole. As a set, it collapses duplicates, so tests that must count hits also
// compare hits.size().
QSet<QString> relativePaths(const SearchSummary &summary, const QString &root)
{
    QSet<QString> out;
    const QByteArray prefix = QFile::encodeName(root) + '/';
    for (const SearchHit &hit : summary.hits) {
        QByteArray path = hit.fullPath();
        if (path.startsWith(prefix))
            path = path.mid(prefix.size());
        out.insert(QString::fromUtf8(path));
    }
    return out;
}

SearchOptions withFilter(const QString &filter)
{
    // Default options with only the mask text set; every other field keeps its SearchOptions
    // default.
    SearchOptions options;
    options.Filter = filter;
    return options;
}

void setMtime(const QString &path, qint64 epochSeconds)
{
    // Sets the access and modification times to the same whole second. AT_SYMLINK_NOFOLLOW would
    // change a link itself rather than its target.
    const struct timespec times[2] = {{epochSeconds, 0}, {epochSeconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace

void tst_FileSearch::initTestCase()
{
    // Bounds are local times: run in a zone an hour off UTC so that a missing conversion shows.
    qputenv("TZ", "Europe/Paris");
    // tzset makes the C library read the new TZ now, before any local-time conversion in the
    // tests.
    tzset();
}

void tst_FileSearch::sizeBounds_data()
{
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QStringList>("found");
    // Sizes are in bytes and a maximum of -1 means no maximum. Both bounds are inclusive, since
    // s1024 passes each. The folder is kept only while the minimum is 0, so a folder counts as
    // size 0.
    const QStringList all{"s1023", "s1024", "s2048", "dir/"};
    QTest::newRow("no bounds") << qint64(0) << qint64(-1) << all;
    QTest::newRow("at least 1 KiB") << qint64(1024) << qint64(-1) << QStringList{"s1024", "s2048"};
    QTest::newRow("at most 1 KiB, folder kept") << qint64(0) << qint64(1024) << QStringList{"s1023", "s1024", "dir/"};
    QTest::newRow("exactly 1 KiB") << qint64(1024) << qint64(1024) << QStringList{"s1024"};
    QTest::newRow("at least 1 byte, no folder") << qint64(1) << qint64(-1) << QStringList{"s1023", "s1024", "s2048"};
}

void tst_FileSearch::sizeBounds()
{
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"s1023:1023", "s1024:1024", "s2048:2048", "dir/"}));
    SearchOptions options = withFilter(QStringLiteral("s*;dir"));
    options.MinFileSize = min;
    options.MaxFileSize = max;
    const SearchSummary result = searchTree(dir.path(), options);
    QCOMPARE(relativePaths(result, dir.path()), QSet<QString>(found.begin(), found.end()));
}

void tst_FileSearch::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("found");
    // Kind 0 is files, 1 is folders, 2 is both. A link to a folder is listed among the files and
    // not followed, so sub/b.log is found once. 'sub' matches through the mask after the
    // semicolon, and other.txt matches nothing.
    QTest::newRow("files") << 0 << QStringList{"a.log", "sub/b.log", "link.log"};
    QTest::newRow("folders") << 1 << QStringList{"sub.log/", "sub/"};
    QTest::newRow("both") << 2 << QStringList{"a.log", "sub/b.log", "link.log", "sub.log/", "sub/"};
}

void tst_FileSearch::kinds()
{
    QFETCH(int, kind);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"a.log", "sub/b.log", "sub.log/", "link.log->sub", "other.txt"}));
    SearchOptions options = withFilter(QStringLiteral("*.log; sub"));
    options.FilesAndFolders = kind;
    QCOMPARE(relativePaths(searchTree(dir.path(), options), dir.path()), QSet<QString>(found.begin(), found.end()));
}

void tst_FileSearch::hidden_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("hidden included") << true
        << QStringList{"top.txt", ".dot.txt", ".hdir/in.txt", "sub/plain.txt", "sub/listed.txt", "sub/listeddir/deep.txt"};
    QTest::newRow("hidden left out") << false << QStringList{"top.txt", "sub/plain.txt"};
}

void tst_FileSearch::hidden()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"top.txt", ".dot.txt", ".hdir/in.txt", "sub/plain.txt", "sub/listed.txt",
                                          "sub/listeddir/deep.txt"}));
    QFile list(dir.filePath(QStringLiteral("sub/.hidden")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // One name per line, each naming an entry in the same folder as the list.
    list.write("listed.txt\nlisteddir\n");
    list.close();
    SearchOptions options = withFilter(QStringLiteral("*.txt"));
    options.IncludeHidden = includeHidden;
    QCOMPARE(relativePaths(searchTree(dir.path(), options), dir.path()), QSet<QString>(found.begin(), found.end()));
}

void tst_FileSearch::writeDateBoundsInLocalTime_data()
{
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QStringList>("found");
    // 1 March 2024 00:00 in Paris is 29 February 23:00 UTC, epoch 1709247600.
    QTest::newRow("on or after 1 March") << true << QStringList{"at.f", "after.f"};
    QTest::newRow("on or before 1 March") << false << QStringList{"before.f", "at.f"};
}

void tst_FileSearch::writeDateBoundsInLocalTime()
{
    QFETCH(bool, lower);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    // The files are made first and their times set after, one second on either side of the bound.
    // The rows then show that both bounds are inclusive at the exact second.
    QVERIFY(rvtest::makeTree(dir.path(), {"before.f", "at.f", "after.f"}));
    setMtime(dir.filePath(QStringLiteral("before.f")), 1709247600 - 1);
    setMtime(dir.filePath(QStringLiteral("at.f")), 1709247600);
    setMtime(dir.filePath(QStringLiteral("after.f")), 1709247600 + 1);
    SearchOptions options = withFilter(QStringLiteral("*.f"));
    const QDateTime bound(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime);
    (lower ? options.LastWriteDateMin : options.LastWriteDateMax) = bound;
    QCOMPARE(relativePaths(searchTree(dir.path(), options), dir.path()), QSet<QString>(found.begin(), found.end()));
}

void tst_FileSearch::creationBound()
{
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"new.f"}));
    struct statx stx;
    // statx can succeed without filling the birth time, so the test also needs STATX_BTIME in
    // stx_mask before it can run.
    if (::statx(AT_FDCWD, QFile::encodeName(dir.filePath(QStringLiteral("new.f"))).constData(), 0, STATX_BTIME, &stx) != 0
        || !(stx.stx_mask & STATX_BTIME))
        QSKIP("this file system keeps no creation time");
    SearchOptions options = withFilter(QStringLiteral("*.f"));
    // A day on either side of now keeps the test clear of clock granularity: the new file passes a
    // bound set yesterday and fails one set tomorrow.
    options.CreationDateMin = QDateTime::currentDateTime().addDays(-1);
    QCOMPARE(searchTree(dir.path(), options).hits.size(), size_t(1));
    options.CreationDateMin = QDateTime::currentDateTime().addDays(1);
    QCOMPARE(searchTree(dir.path(), options).hits.size(), size_t(0));
}

void tst_FileSearch::linksAreEntriesOfTheirOwn()
{
    QTemporaryDir dir;
    // A loop through "." and "..", a link to a folder and a dangling link.
    QVERIFY(rvtest::makeTree(dir.path(), {"a/b/up->../..", "self->.", "a/tolink.txt->../x.txt", "x.txt",
                                          "dangling.txt->nowhere"}));
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*")));
    // Each link appears once as its own entry and nothing is found under 'up' or 'self', so links
    // to folders are not followed. A dangling link is still reported.
    QCOMPARE(relativePaths(result, dir.path()),
             (QSet<QString>{"a/", "a/b/", "a/b/up", "self", "a/tolink.txt", "x.txt", "dangling.txt"}));
    for (const SearchHit &hit : result.hits) {
        // Every link is reported with kind Link, whether it points to a folder, a file or nothing.
        if (hit.name == "up" || hit.name == "self" || hit.name == "tolink.txt" || hit.name == "dangling.txt")
            QCOMPARE(hit.kind, SearchHit::Link);
    }
}

void tst_FileSearch::namesAreBytes()
{
    QTemporaryDir dir;
    // The names are not valid UTF-8: one is a 3-byte file, the other a folder holding a match.
    // Paths are compared as bytes, because relativePaths would decode them.
    QVERIFY(rvtest::makeTree(dir.path(), {QByteArray("caf\xe9.tmp:3"), QByteArray("d\xff/inner.tmp")}));
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*.tmp")));
    QCOMPARE(result.hits.size(), size_t(2));
    QSet<QByteArray> names;
    for (const SearchHit &hit : result.hits) {
        // The root's length plus one strips both the root and its slash.
        names.insert(hit.fullPath().mid(QFile::encodeName(dir.path()).size() + 1));
    }
    QCOMPARE(names, (QSet<QByteArray>{QByteArray("caf\xe9.tmp"), QByteArray("d\xff/inner.tmp")}));
    // The hit is taken by copy, because readDetails changes it.
    for (SearchHit hit : result.hits) {
        if (hit.name.startsWith("caf")) {
            // The walk leaves details unread; readDetails fills them in afterwards, and
            // displayName shows the invalid byte as U+FFFD.
            QVERIFY(!hit.hasDetails);
            QVERIFY(hit.readDetails());
            QCOMPARE(hit.size, qint64(3));
            QCOMPARE(hit.displayName(), QStringLiteral("caf\uFFFD.tmp"));
        }
    }
}

void tst_FileSearch::treeDeeperThanPathLimit()
{
    QTemporaryDir dir;
    const QByteArray name(60, 'd');
    // The chain is built with mkdirat and openat from a descriptor, because its full path outgrows
    // PATH_MAX and could not be passed to mkdir.
    int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const int depth = 150;   // 150 * 61 bytes: twice PATH_MAX, and more folders than kept open
    for (int i = 0; i < depth; ++i) {
        QVERIFY(::mkdirat(fd, name.constData(), 0755) == 0);
        // Puts a file at the midpoint as well as the one at the bottom.
        if (i == depth / 2)
            QVERIFY(::close(::openat(fd, "middle.tmp", O_CREAT | O_WRONLY, 0644)) == 0);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        // A second branch at every level brings the walk back to folders whose descriptor
        // was given up on the way down.
        if (i % 10 == 0)
            QVERIFY(::mkdirat(fd, "zz", 0755) == 0 && ::close(::openat(fd, "zz/../side.tmp", O_CREAT | O_WRONLY, 0644)) == 0);
    }
    QVERIFY(::close(::openat(fd, "bottom.tmp", O_CREAT | O_WRONLY, 0644)) == 0);
    ::close(fd);
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*.tmp")), 1);
    // Levels i = 0, 10 and so on up to 140 each get a side.tmp, which is depth / 10 = 15 files.
    // Adding middle.tmp and bottom.tmp gives 17 hits.
    QCOMPARE(result.hits.size(), size_t(2 + depth / 10));
    qsizetype longest = 0;
    for (const SearchHit &hit : result.hits)
        longest = std::max(longest, hit.fullPath().size());
    // At least one hit's full path is longer than PATH_MAX, so hits keep full paths past that
    // limit.
    QVERIFY(longest > PATH_MAX);
    // Clean up what QTemporaryDir cannot reach by path.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
}

void tst_FileSearch::treeDeeperThanDescriptorLimit_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("limit");
    QTest::newRow("one worker") << 1 << 256;
    // Idle workers are given subfolders of levels whose descriptor the walk gave up.
    QTest::newRow("four workers") << 4 << 256;
    // Four full chains would not fit: each worker keeps to a share of the limit.
    QTest::newRow("four workers, low limit") << 4 << 64;
}

// 1,500 levels under a low limit on open descriptors, with a side folder every 25 levels to make
// the walk climb back to closed levels and give work away from them: every file is found
// once.
void tst_FileSearch::treeDeeperThanDescriptorLimit()
{
    QFETCH(int, workers);
    QFETCH(int, limit);
    constexpr int levels = 1500;
    QTemporaryDir dir;
    {
        rv::platform::Fd top(rv::platform::openDir(QFile::encodeName(dir.path())));
        QCOMPARE(deeptree::makeChain(top.get(), levels).size(), levels + 1);
        // A duplicate of the top descriptor steps down level by level while 'top' stays at the
        // root.
        rv::platform::Fd at(::fcntl(top.get(), F_DUPFD_CLOEXEC, 0));
        // The loop stops early if a level fails to open, and the check after it turns that into a
        // failure.
        for (int level = 1; level <= levels && at.isValid(); ++level) {
            at.reset(rv::platform::openDirAt(at.get(), deeptree::levelName(level).constData()));
            if (level % 25 == 0) {
                QVERIFY(::mkdirat(at.get(), "side", 0755) == 0);
                deeptree::touchAt(at.get(), "side/f");
            }
        }
        QVERIFY(at.isValid());
    }
    // The tree is built in a block that ends before the limit is lowered, so only the search runs
    // under the lower limit.
    SearchSummary result;
    {
        deeptree::DescriptorLimit lowered{rlim_t(limit)};
        QVERIFY(lowered.ok());
        SearchOptions options = withFilter(QStringLiteral("f"));
        // With AutoWildcard off, the mask 'f' matches only entries named exactly f.
        options.AutoWildcard = false;
        result = searchTree(dir.path(), options, workers);
    }
    // The chain gives levels + 1 files and one side/f is added every 25 levels: 1500 + 1 + 60 =
    // 1561.
    const int expected = levels + 1 + levels / 25;
    QCOMPARE(result.hits.size(), size_t(expected));
    QCOMPARE(result.totalFileCount, qint64(expected));
    // The number of distinct paths equals the hit count, so no file was reported twice.
    QCOMPARE(relativePaths(result, dir.path()).size(), expected);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), dir.path()});
}

// A folder met again below itself through a bind mount is not searched a second time (its
// files would each come twice, under two paths), as find(1) leaves a file system loop alone.
void tst_FileSearch::bindMountOfAnAncestorIsNotWalkedAgain()
{
    if (::geteuid() != 0)
        QSKIP("bind mounts need root");
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"x.tmp", "sub/loop/", "sub/y.tmp"}));
    const QByteArray root = QFile::encodeName(dir.path());
    // Mounts the root onto sub/loop, so sub/loop shows the whole tree again, including sub/loop
    // itself.
    const deeptree::Mount loop = deeptree::Mount::bind(root, root + "/sub/loop");
    QVERIFY(loop.ok());
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*.tmp")), 1);
    QCOMPARE(relativePaths(result, dir.path()), (QSet<QString>{"x.tmp", "sub/y.tmp"}));
}

void tst_FileSearch::homeTrashIsLeftOut()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(rvtest::makeTree(data, {"Trash/files/gone.tmp", "Trash/info/gone.tmp.trashinfo", "kept/here.tmp"}));
    // 'trash' is among the masks and the files under Trash match *.tmp, yet only kept/here.tmp is
    // expected, so the whole Trash folder under XDG_DATA_HOME is skipped.
    const SearchSummary result = searchTree(data, withFilter(QStringLiteral("*.tmp;trash")));
    QCOMPARE(relativePaths(result, data), QSet<QString>{"kept/here.tmp"});
}

void tst_FileSearch::notRecursive()
{
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"a.tmp", "sub/b.tmp"}));
    SearchOptions options = withFilter(QStringLiteral("*.tmp"));
    // Only the root's own entries are searched, and sub itself does not match *.tmp.
    options.RecursiveSearch = false;
    QCOMPARE(relativePaths(searchTree(dir.path(), options), dir.path()), QSet<QString>{"a.tmp"});
}

void tst_FileSearch::depthFirstWithinAWorker()
{
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"r1.x", "a/a1.x", "a/b/b1.x", "a/b/c/c1.x", "a/a2.x", "d/d1.x", "d/e/e1.x",
                                          "r2.x", "f/f1.x"}));
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*.x")), 1);
    QCOMPARE(result.hits.size(), size_t(9));
    // Depth first: a folder's own entries come before anything below it, and once the walk
    // has left a folder it never comes back to it.
    std::vector<QByteArray> folders;
    for (const SearchHit &hit : result.hits)
        folders.push_back(hit.folder);
    // For each pair i < j, hit j's folder must not be a strict prefix of hit i's folder. For any
    // later k inside hit i's folder, hit j must be inside it too. Folders a/, d/, a/ in that order
    // fail the second check at i=0, j=1, k=2.
    for (size_t i = 0; i < folders.size(); ++i) {
        for (size_t j = i + 1; j < folders.size(); ++j) {
            QVERIFY2(!(folders[i].startsWith(folders[j]) && folders[i] != folders[j]),
                     "a folder's entries came after its subfolders'");
            for (size_t k = j + 1; k < folders.size(); ++k)
                QVERIFY2(!(folders[k].startsWith(folders[i]) && !folders[j].startsWith(folders[i])),
                         "the walk came back to a folder it had left");
        }
    }
}

void tst_FileSearch::totalFileCountMeasuresFoundFolders()
{
    QTemporaryDir dir;
    // junk.tmp is a folder that matches, and its contents are not hits; other/y lies outside every
    // match and is not counted.
    QVERIFY(rvtest::makeTree(dir.path(), {"junk.tmp/a", "junk.tmp/b/c", "x.tmp", "other/y"}));
    const SearchSummary result = searchTree(dir.path(), withFilter(QStringLiteral("*.tmp")));
    QCOMPARE(result.hits.size(), size_t(2));
    QCOMPARE(result.totalFileCount, qint64(3));   // x.tmp, and the two files inside junk.tmp
}

void tst_FileSearch::batchesAndProgress()
{
    QTemporaryDir dir;
    QList<QByteArray> tree;
    for (int i = 0; i < 300; ++i)
        tree.append("d" + QByteArray::number(i % 7) + "/f" + QByteArray::number(i) + ".tmp");
    QVERIFY(rvtest::makeTree(dir.path(), tree));

    // An interval of 0 hands batches over as they come. An hour holds everything for one final
    // batch, with no progress reports.
    for (const int intervalMs : {0, 3600 * 1000}) {
        FileSearchEngine engine;
        engine.setHandoverInterval(std::chrono::milliseconds(intervalMs));
        std::mutex mutex;
        int batches = 0, progress = 0, finished = 0, emptyBatches = 0, afterEnd = 0;
        size_t hits = 0;
        FileSearchEngine::Observer observer;
        observer.found = [&](std::vector<SearchHit> &&batch) {
            // Each callback takes the mutex because the counters are shared. afterEnd grows for
            // any batch that arrives after finished has been called.
            std::lock_guard lock(mutex);
            ++batches;
            emptyBatches += batch.empty();
            afterEnd += finished;
            hits += batch.size();
        };
        observer.progress = [&](const QByteArray &path) {
            std::lock_guard lock(mutex);
            ++progress;
            QVERIFY(path.startsWith(QFile::encodeName(dir.path())));
        };
        observer.finished = [&] {
            std::lock_guard lock(mutex);
            ++finished;
        };
        engine.start(dir.path(), withFilter(QStringLiteral("*.tmp")), observer);
        // The counters are read only after wait returns.
        engine.wait();
        QCOMPARE(hits, size_t(300));
        QCOMPARE(finished, 1);
        QCOMPARE(emptyBatches, 0);
        QCOMPARE(afterEnd, 0);
        if (intervalMs == 0) {
            QVERIFY(batches > 1);
            QVERIFY(progress > 0);
        } else {
            QCOMPARE(batches, 1);
            QCOMPARE(progress, 0);
        }
    }
}

void tst_FileSearch::stopWaitsAndFinishesOnce()
{
    QTemporaryDir dir;
    QList<QByteArray> tree;
    // 2000 folders with one file each, and a zero interval so progress reports start early.
    for (int i = 0; i < 2000; ++i)
        tree.append("d" + QByteArray::number(i) + "/f.tmp");
    QVERIFY(rvtest::makeTree(dir.path(), tree));
    FileSearchEngine engine;
    engine.setHandoverInterval(std::chrono::milliseconds(0));
    std::mutex mutex;
    std::condition_variable wake;
    bool sawProgress = false;
    std::atomic<int> finished{0};
    FileSearchEngine::Observer observer;
    observer.progress = [&](const QByteArray &) {
        std::lock_guard lock(mutex);
        sawProgress = true;
        wake.notify_all();
    };
    observer.finished = [&] { finished.fetch_add(1); };
    engine.start(dir.path(), withFilter(QStringLiteral("*.tmp")), observer);
    {
        std::unique_lock lock(mutex);
        // Waits at most 30 seconds. The predicate also covers a report sent before the wait began.
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return sawProgress; });
    }
    // When stop returns, the end notice has already been given and isRunning is false.
    engine.stop();
    QCOMPARE(finished.load(), 1);
    QVERIFY(!engine.isRunning());
    engine.stop();   // nothing to stop: no second end notice
    QCOMPARE(finished.load(), 1);
}

// The junk masks against find(1) on a generated tree: the same set of paths once each mask
// is given to -iname as our matcher reads it (trimmed, automatic wildcards added).
void tst_FileSearch::agreesWithFind()
{
    // The list repeats *.ERR, mixes separators with and without spaces, and ends in ';', so
    // trimming and empty pieces are exercised.
    const QString junk = QStringLiteral(
        "*.bak; *.tmp; *.TEMP; *.$$$; *.chk; *.~*; *.old; *.GID; *.ERR; *.BK?; *._MP; *.SYD; *.ERR; "
        "*._DETMP; *.DD_; *.$DB; *.---; *.?$?; *.BK$;*.DB$; 0*.NCH;  INDEX.DAT; pspbrwse.jbf; *.~??; "
        "*.###; *.#$#; *.#$-; *.ilc; *.ild; *.ilf; *.ils; mscreate.dir; *.^*; *.??$;*.bsc; *.ilk; "
        "*.pch; iebak.dat; chklist*; *.aso; *.DMP;");
    const QList<QByteArray> stems{"a", "Index", "iebak", "chklist", "report", "0x", "MSCREATE", "pspbrwse", ".hid"};
    // '.hid' gives names that start with a dot, and 'dat.old' gives two extensions.
    const QList<QByteArray> exts{"bak", "TMP", "temp", "$$$", "chk", "~1", "old", "gid", "err", "BKA", "bk", "_mp",
                                 "syd", "_detmp", "dd_", "$db", "---", "a$b", "bk$", "db$", "nch", "dat", "jbf",
                                 "~ab", "###", "#$#", "#$-", "ilc", "ild", "ilf", "ils", "dir", "^x", "ab$", "bsc",
                                 "ilk", "pch", "aso", "dmp", "txt", "doc", "c", "", "dat.old", "tmpx"};
    // A fixed seed makes the generated tree the same on every run.
    QRandomGenerator random(20240301);
    QTemporaryDir dir;
    QList<QByteArray> tree;
    for (int i = 0; i < 3000; ++i) {
        QByteArray path;
        for (int depth = int(random.bounded(4)); depth > 0; --depth)
            path += "dir" + QByteArray::number(random.bounded(5)) + (random.bounded(6) == 0 ? ".old" : "") + '/';
        const QByteArray &ext = exts[int(random.bounded(exts.size()))];
        // Folders and every third file get a name of their own; the others may repeat.
        const bool folder = random.bounded(10) == 0;
        // Folders and every third file end in their own index i, while the rest end in 0, so file
        // paths may repeat.
        path += stems[int(random.bounded(stems.size()))] + QByteArray::number(folder || i % 3 == 0 ? i : 0);
        if (!ext.isEmpty())
            path += '.' + ext;
        tree.append(folder ? path + '/' : path);
    }
    QVERIFY(rvtest::makeTree(dir.path(), tree));

    SearchOptions options = withFilter(junk);
    options.IncludeHidden = true;   // find has no notion of hidden names
    const QSet<QString> ours = [&] {
        QSet<QString> paths;
        for (const QString &p : relativePaths(searchTree(dir.path(), options), dir.path()))
            paths.insert(p.endsWith(QLatin1Char('/')) ? p.chopped(1) : p);
        return paths;
    }();

    // -mindepth 1 leaves out the root itself; the masks go inside parentheses joined by -o.
    QStringList args{dir.path(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("(")};
    // NameMasks yields the pieces as the matcher reads them, so find receives the same masks.
    const QStringList pieces = rv::platform::NameMasks(junk).pieces();
    for (const QString &piece : pieces) {
        // args holds four items before the first mask, so -o goes before every mask except the
        // first.
        if (args.size() > 4)
            args << QStringLiteral("-o");
        args << QStringLiteral("-iname") << piece;
    }
    // %P prints each path relative to the starting folder.
    args << QStringLiteral(")") << QStringLiteral("-printf") << QStringLiteral("%P\\n");
    QProcess find;
    find.start(QStringLiteral("find"), args);
    QVERIFY(find.waitForFinished(60000));
    QCOMPARE(find.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(find.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QSet<QString> theirs(lines.begin(), lines.end());
    // More than 100 matches, so two empty results cannot pass.
    QVERIFY(ours.size() > 100);
    // Both differences are compared so that a failure lists the stray paths on each side.
    QCOMPARE(ours - theirs, QSet<QString>());
    QCOMPARE(theirs - ours, QSet<QString>());
}

RV_TEST_MAIN_CORE(tst_FileSearch)
#include "tst_filesearch.moc"
