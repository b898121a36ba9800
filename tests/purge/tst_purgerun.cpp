// The purge engine on trees made for each case: what a preview lists, what a purge removes and
// what it must leave alone (dot-folders, whatever a link points to, other mounts, the checked
// folder itself, the root and the home folder), the trash, and the totals per volume.
#include "../platform/DeepTree.h"
#include "DirReader.h"
#include "MountedTree.h"
#include "PurgeRun.h"
#include "TestEnv.h"
#include "Trash.h"
#include "Volumes.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf = rv::platform;

class tst_PurgeRun : public QObject
{
    Q_OBJECT
private slots:
    void previewListsAndPurgeRemoves_data();
    void previewListsAndPurgeRemoves();
    void subfolderLineFollowsItsContent();
    void fileThatCannotGoIsImpossibleAndCounted();
    void linkIsRemovedNotFollowed();
    void mountsInsideAreSkipped();
    void rootAndHomeAreRefused_data();
    void rootAndHomeAreRefused();
    void treeDeeperThanTheDescriptorLimit();
    void trashIsMeasuredAndEmptied();
    void totalsPerVolume();
};

namespace {

// "d/b:7" = file d/b holding 7 bytes; "d/" = empty folder.
void makeTree(const QString &root, const QStringList &tree)
{
    for (const QString &spec : tree) {
        if (spec.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + spec));
            continue;
        }
        const QString path = root + QLatin1Char('/') + spec.section(QLatin1Char(':'), 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(spec.section(QLatin1Char(':'), 1).toInt(), 'x'));
    }
}

// Every entry below 'root', relative, sorted; folders end in "/".
QStringList entriesBelow(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        entries << (info.isDir() && !info.isSymLink() ? rel + QLatin1Char('/') : rel);
    }
    entries.sort();
    return entries;
}

struct Outcome
{
    PurgeTotals totals;
    QList<PurgeLine> lines;

    QList<PurgeLine> of(PurgeLine::Kind kind) const
    {
        QList<PurgeLine> found;
        for (const PurgeLine &line : lines)
            if (line.kind == kind)
                found << line;
        return found;
    }
    int indexOf(const QByteArray &path) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].path == path)
                return i;
        return -1;
    }
};

Outcome run(PurgeMode mode, const QList<PurgeEntry> &entries, const QList<QByteArray> &trash = {})
{
    Outcome out;
    TPurgeRun purge(mode, [&out](const QList<PurgeLine> &batch) { out.lines += batch; }, trash);
    out.totals = purge.RunPurge(entries);
    return out;
}

Outcome runFolder(PurgeMode mode, const QString &folder)
{
    return run(mode, {PurgeEntry{folder, false}});
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

void tst_PurgeRun::previewListsAndPurgeRemoves_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("left");     // what a purge leaves
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("empty folder") << QStringList{} << QStringList{} << 0 << qint64(0);
    QTest::newRow("files and nested folders")
        << QStringList{"a:5", "d/b:7", "d/e/c:1", "d/empty/", ".hidden-file:3"} << QStringList{} << 4 << qint64(16);
    QTest::newRow("dot-folders left alone with their content")
        << QStringList{"a:2", "sub/.git/config:10", "sub/b:4", ".cache/x:9"}
        << QStringList{".cache/", ".cache/x", "sub/", "sub/.git/", "sub/.git/config"} << 2 << qint64(6);
}

// The preview lists every file with its size and touches nothing; the purge removes exactly the
// content of the checked folder, which stays, and nothing beside it.
void tst_PurgeRun::previewListsAndPurgeRemoves()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, left);
    QFETCH(int, files);
    QFETCH(qint64, bytes);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("checked"));
    QVERIFY(QDir().mkpath(root));
    makeTree(root, tree);
    makeTree(dir.path(), {"beside/keep:4"});
    const QStringList before = entriesBelow(root);

    const Outcome preview = runFolder(PurgeMode::Preview, root);
    QCOMPARE(entriesBelow(root), before);
    QCOMPARE(preview.totals.files, qint64(files));
    QCOMPARE(preview.totals.filesTotal, bytes);
    QCOMPARE(preview.of(PurgeLine::File).size(), files);
    for (const PurgeLine &line : preview.of(PurgeLine::File)) {
        QCOMPARE(line.outcome, PurgeLine::Listed);
        QCOMPARE(line.size, QFileInfo(QFile::decodeName(line.path)).size());
    }

    const Outcome purge = runFolder(PurgeMode::Purge, root);
    QCOMPARE(entriesBelow(root), left);
    QVERIFY(QFileInfo(root).isDir());
    QCOMPARE(entriesBelow(dir.filePath(QStringLiteral("beside"))), QStringList{"keep"});
    QCOMPARE(purge.totals.deleted, qint64(files));
    QCOMPARE(purge.totals.filesTotal, bytes);
    // A folder that kept a dot-folder cannot go: said so, not passed off as removed.
    for (const PurgeLine &line : purge.of(PurgeLine::Folder))
        QCOMPARE(line.outcome, left.contains(QDir(root).relativeFilePath(QFile::decodeName(line.path)) + '/')
                                   ? PurgeLine::Failed : PurgeLine::Deleted);
}

// The object list reads like the tree: a subfolder's line comes after the lines of its content.
void tst_PurgeRun::subfolderLineFollowsItsContent()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"sub/deeper/f:1", "sub/g:2"});
    const QByteArray base = QFile::encodeName(dir.path());
    for (PurgeMode mode : {PurgeMode::Preview, PurgeMode::Purge}) {
        const Outcome out = runFolder(mode, dir.path());
        QCOMPARE(out.lines.size(), 4);
        QVERIFY(out.indexOf(base + "/sub/deeper/f") < out.indexOf(base + "/sub/deeper"));
        QVERIFY(out.indexOf(base + "/sub/deeper") < out.indexOf(base + "/sub"));
        QVERIFY(out.indexOf(base + "/sub/g") < out.indexOf(base + "/sub"));
    }
}

// A file in a folder that cannot be written to stays, its line says so, and its size still
// counts. As root the folder is made read-only by a read-only mount (root ignores permissions).
void tst_PurgeRun::fileThatCannotGoIsImpossibleAndCounted()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("checked"));
    makeTree(root, {"ok:3", "locked/stuck:11"});
    const QByteArray locked = QFile::encodeName(root + QStringLiteral("/locked"));
    std::optional<deeptree::Mount> readOnly;
    if (isRoot()) {
        readOnly.emplace(deeptree::Mount::bind(locked, locked));
        QVERIFY(readOnly->ok());
        QVERIFY(::mount(nullptr, locked.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    } else {
        QVERIFY(::chmod(locked.constData(), 0555) == 0);
    }
    // A mount below a checked folder is never entered: as root the read-only folder is checked
    // itself too.
    QList<PurgeEntry> entries{PurgeEntry{root, false}};
    if (readOnly)
        entries << PurgeEntry{QFile::decodeName(locked), false};
    const Outcome out = run(PurgeMode::Purge, entries);
    ::chmod(locked.constData(), 0755);
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/locked/stuck")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/ok")));
    const int at = out.indexOf(locked + "/stuck");
    QVERIFY(at >= 0);
    QCOMPARE(out.lines[at].outcome, PurgeLine::Failed);
    QVERIFY(out.lines[at].error == EROFS || out.lines[at].error == EACCES);
    QCOMPARE(out.lines[at].size, qint64(11));
    QCOMPARE(out.totals.filesTotal, qint64(3 + 11));
    QCOMPARE(out.totals.deleted, qint64(1));
}

// A link in a purged folder goes as a link: the folder or file it points to is untouched, and
// the listing counts the link's own size, not its target's.
void tst_PurgeRun::linkIsRemovedNotFollowed()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("checked"));
    makeTree(dir.path(), {"outside/precious:100", "outside-file:50", "checked/own:1"});
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/to-folder")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside-file")), root + QStringLiteral("/to-file")));
    QVERIFY(QFile::link(QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));

    const Outcome preview = runFolder(PurgeMode::Preview, root);
    QCOMPARE(preview.totals.files, qint64(4));
    const qint64 linkSizes = dir.filePath(QStringLiteral("outside")).toUtf8().size()
                             + dir.filePath(QStringLiteral("outside-file")).toUtf8().size() + 8;
    QCOMPARE(preview.totals.filesTotal, 1 + linkSizes);

    const Outcome purge = runFolder(PurgeMode::Purge, root);
    QCOMPARE(purge.totals.deleted, qint64(4));
    QCOMPARE(entriesBelow(root), QStringList());
    QCOMPARE(entriesBelow(dir.filePath(QStringLiteral("outside"))), QStringList{"precious"});
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("outside-file"))).size(), qint64(50));
}

// Another filesystem and a bind mount of a folder of the same filesystem are both listed as
// skipped and never entered; the bind mount of a file cannot be removed. Nothing behind a mount
// changes.
void tst_PurgeRun::mountsInsideAreSkipped()
{
    if (!isRoot())
        QSKIP("mounting needs root");
    QTemporaryDir dir;
    rvtest::MountedTree tree(dir.path());
    QVERIFY2(tree.isReady(), qPrintable(tree.error()));
    const Outcome preview = runFolder(PurgeMode::Preview, tree.root());
    QCOMPARE(preview.of(PurgeLine::MountSkipped).size(), 2);
    const Outcome purge = runFolder(PurgeMode::Purge, tree.root());
    QString why;
    QVERIFY2(tree.mountsUntouched(&why), qPrintable(why));
    for (const QString &own : tree.ownFiles())
        QVERIFY2(!QFileInfo::exists(own), qPrintable(own));
    QCOMPARE(purge.of(PurgeLine::MountSkipped).size(), 2);
    const int boundFile = purge.indexOf(QFile::encodeName(tree.root() + QStringLiteral("/bound-file")));
    QVERIFY(boundFile >= 0);
    QCOMPARE(purge.lines[boundFile].outcome, PurgeLine::Failed);
}

void tst_PurgeRun::rootAndHomeAreRefused_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("purge");   // the system root is only ever previewed here
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    QTest::newRow("system root") << QStringLiteral("/") << false;
    QTest::newRow("system root, dotted") << QStringLiteral("/./") << false;
    QTest::newRow("home") << home << true;
    QTest::newRow("home with final slash") << home + QLatin1Char('/') << true;
    QTest::newRow("link to home") << QStringLiteral("link-to-home") << true;
}

void tst_PurgeRun::rootAndHomeAreRefused()
{
    QFETCH(QString, entry);
    QFETCH(bool, purge);
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    QVERIFY(home.startsWith(rvtest::sandbox().path()));
    makeTree(home, {"precious:8"});
    QTemporaryDir dir;
    if (entry == QLatin1String("link-to-home")) {
        entry = dir.filePath(entry);
        QVERIFY(QFile::link(home, entry));
    }
    const Outcome out = runFolder(purge ? PurgeMode::Purge : PurgeMode::Preview, entry);
    QCOMPARE(out.lines.size(), 1);
    QCOMPARE(out.lines[0].kind, PurgeLine::Refused);
    QCOMPARE(out.totals.files, qint64(0));
    QVERIFY(QFileInfo::exists(home + QStringLiteral("/precious")));
}

// 2,000 levels under a limit of 128 open descriptors: every file and every folder below the
// checked one goes.
void tst_PurgeRun::treeDeeperThanTheDescriptorLimit()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + "/t";
    QVERIFY(::mkdir(root.constData(), 0700) == 0);
    {
        const pf::Fd top(pf::openDirAt(pf::kWorkingFolder, root.constData()));
        QCOMPARE(deeptree::makeChain(top.get(), 2000).size(), 2001);   // a file "f" at each level
    }
    Outcome out;
    {
        const deeptree::DescriptorLimit limit(128);
        QVERIFY(limit.ok());
        out = runFolder(PurgeMode::Purge, QFile::decodeName(root));
    }
    QCOMPARE(out.totals.deleted, qint64(2001));
    QCOMPARE(out.totals.failed, qint64(0));
    QCOMPARE(out.of(PurgeLine::Folder).size(), 2000);
    QCOMPARE(entriesBelow(QFile::decodeName(root)), QStringList());
}

// The home trash of the sandbox and, as root, the trash at the top of another volume: measured
// (a trashed folder by its content) in the preview, emptied by the purge.
void tst_PurgeRun::trashIsMeasuredAndEmptied()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"file:1000", "folder/inner:20000"});
    QList<QByteArray> trashes;
    QVERIFY(pf::moveToTrash(dir.filePath(QStringLiteral("file"))).isEmpty());
    QVERIFY(pf::moveToTrash(dir.filePath(QStringLiteral("folder"))).isEmpty());
    trashes << pf::homeTrashFolder();
    std::optional<deeptree::Mount> volume;
    const QByteArray top = QFile::encodeName(dir.filePath(QStringLiteral("volume")));
    if (isRoot()) {
        QVERIFY(::mkdir(top.constData(), 0755) == 0);
        volume.emplace(deeptree::Mount::tmpfs(top));
        QVERIFY(volume->ok());
        makeTree(QFile::decodeName(top), {"there:3000"});
        QVERIFY(pf::moveToTrash(QFile::decodeName(top + "/there")).isEmpty());
        trashes << top + "/.Trash-0";
    }
    const qint64 expected = pf::trashSize(trashes);
    QVERIFY(expected >= 1000 + 20000 + (isRoot() ? 3000 : 0));

    const Outcome preview = run(PurgeMode::Preview, {PurgeEntry{{}, true}}, trashes);
    QCOMPARE(preview.totals.binTotal, expected);
    QCOMPARE(preview.of(PurgeLine::Trash).size(), 1);
    QCOMPARE(pf::trashEntries(trashes).size(), isRoot() ? 3 : 2);

    const Outcome purge = run(PurgeMode::Purge, {PurgeEntry{{}, true}}, trashes);
    QCOMPARE(purge.totals.binTotal, expected);
    QCOMPARE(purge.of(PurgeLine::Trash).value(0).outcome, PurgeLine::Deleted);
    QVERIFY(!purge.totals.binEmptyFailed);
    QCOMPARE(pf::trashEntries(trashes).size(), 0);

    const Outcome empty = run(PurgeMode::Preview, {PurgeEntry{{}, true}}, trashes);
    QCOMPARE(empty.totals.binTotal, qint64(0));
    QCOMPARE(empty.lines.size(), 0);
}

// Files count on the volume of the folder they were met in, keyed by its mount point; two
// checked entries naming the same folder count it twice.
void tst_PurgeRun::totalsPerVolume()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"here/a:100"});
    const QString here = dir.filePath(QStringLiteral("here"));
    const QString mountPoint = pf::volumeOf(here).mountPoint;
    QVERIFY(!mountPoint.isEmpty());

    const Outcome one = run(PurgeMode::Preview, {PurgeEntry{here, false}, PurgeEntry{here + '/', false}});
    QCOMPARE(one.totals.filesTotal, qint64(200));
    QCOMPARE(one.totals.volumeTotals.value(mountPoint), qint64(200));
    QVERIFY(!one.totals.plural());

    if (!isRoot())
        QSKIP("a second volume needs root");
    const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("other")));
    QVERIFY(::mkdir(other.constData(), 0755) == 0);
    const deeptree::Mount volume = deeptree::Mount::tmpfs(other);
    QVERIFY(volume.ok());
    makeTree(QFile::decodeName(other), {"b:30"});
    const Outcome two = run(PurgeMode::Preview, {PurgeEntry{here, false}, PurgeEntry{QFile::decodeName(other), false}});
    QVERIFY(two.totals.plural());
    QCOMPARE(two.totals.volumeTotals.value(mountPoint), qint64(100));
    QCOMPARE(two.totals.volumeTotals.value(QFile::decodeName(other)), qint64(30));
    QCOMPARE(two.totals.filesTotal, qint64(130));
}

RV_TEST_MAIN_CORE(tst_PurgeRun)
#include "tst_purgerun.moc"
