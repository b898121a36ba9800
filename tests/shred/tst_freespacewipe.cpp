#include "ShredTestUtil.h"
#include "Shredder.h"
#include "TestEnv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/statvfs.h>

using namespace shredtest;

namespace {

qint64 freeBytes(const QString &path, bool forEveryone = false)
{
    struct statvfs sv;
    if (::statvfs(QFile::encodeName(path).constData(), &sv) != 0)
        return -1;
    return qint64(forEveryone ? sv.f_bavail : sv.f_bfree) * qint64(sv.f_frsize);
}

// The free bytes left on the volume by a plain fill (one file written until the volume says
// it is full), the file then removed: the yardstick of a wipe.
qint64 freeLeftByPlainFill(const QString &mount)
{
    QFile f(mount + "/plain-fill");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return -1;
    const QByteArray block(1 << 16, '\0');
    while (f.write(block) > 0) {
    }
    f.close();
    ::sync();
    const qint64 left = freeBytes(mount);
    QFile::remove(f.fileName());
    return left;
}

// Every file left anywhere on the volume, fillers whatever their names and folders now; the
// volumes of these tests hold nothing else.
QStringList fillersOn(const QString &mount)
{
    QStringList found;
    QDirIterator it(mount, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found << it.filePath().mid(mount.size() + 1);
    }
    return found;
}

} // namespace

// The wipe fills a whole volume, so it runs on small volumes mounted for the test (root
// only): a tmpfs for each test, and ext4 images on loop devices where the filesystem's own
// rules matter; it never touches a real volume.
class tst_FreeSpaceWipe : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wipeLeavesNothing();
    void leftoversRemovedFirst();
    void cancelStopsWithinOneBlock();
    void readOnlyVolumeFails();
    void writeErrorStopsWithItsReason();
    void spaceFreedMeanwhileIsFilledToo();
    void secondWipeOfVolumeIsRefused();
    void rootFillsTheReservedBlocks();
    void normalUserIsToldOfTheReservedPart();
    void killedCleanupIsFinishedByNextWipe_data();
    void killedCleanupIsFinishedByNextWipe();

private:
    bool mount(const QStringList &args, const QString &where);
    bool mountExt4(int mebibytes, int reservedPercent);
    QProcess *wipeProcess(const QStringList &prefix);
    QTemporaryDir *m_dir = nullptr;
    QString m_mount;
    QStringList m_mounted;   // what cleanup() unmounts, last first
};

bool tst_FreeSpaceWipe::mount(const QStringList &args, const QString &where)
{
    QDir().mkpath(where);
    if (QProcess::execute("mount", args + QStringList{where}) != 0)
        return false;
    m_mounted << where;
    return true;
}

// An ext4 image of the given size with the given part reserved for root, mounted on a loop
// device at m_mount/ext4 (writable by everyone, so that a normal user can wipe it too).
bool tst_FreeSpaceWipe::mountExt4(int mebibytes, int reservedPercent)
{
    const QString image = m_dir->filePath("ext4.img");
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(mebibytes) << 20))
        return false;
    f.close();
    if (QProcess::execute("mkfs.ext4", {"-q", "-F", "-m", QString::number(reservedPercent), image}) != 0)
        return false;
    const QString where = m_dir->filePath("ext4");
    if (!mount({"-o", "loop", image}, where))
        return false;
    ::chmod(QFile::encodeName(where).constData(), 01777);
    m_mount = where;
    return true;
}

void tst_FreeSpaceWipe::init()
{
    if (!isRoot())
        QSKIP("mounting a test volume needs root");
    m_dir = new QTemporaryDir;
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);   // reachable by a normal user
    m_mount = m_dir->filePath("vol");
    QVERIFY(mount({"-t", "tmpfs", "-o", "size=24m", "rvwipe"}, m_mount));
}

void tst_FreeSpaceWipe::cleanup()
{
    while (!m_mounted.isEmpty()) {
        const QString where = m_mounted.takeLast();
        if (QProcess::execute("umount", {where}) != 0)
            QProcess::execute("umount", {"-l", where});
    }
    delete m_dir;
    m_dir = nullptr;
}

void tst_FreeSpaceWipe::wipeLeavesNothing()
{
    makeTree(m_mount, {"keep/me.txt:100"});
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    QList<ShredProgress> reports;
    shredder.setProgressCallback([&](const ShredProgress &p) { reports << p; });
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount + "/keep"), soDone);
    QVERIFY(shredder.lastWipeFolder().startsWith(m_mount + "/~STUfree"));
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"keep"});
    QCOMPARE(readAll(m_mount + "/keep/me.txt"), QByteArray(100, 'x'));
    // 24 MiB free, 5 MiB filler files: four of them, then one for the rest; each written
    // once when created and three times by the passes.
    QCOMPARE(shredder.fillerFiles(), 5);
    QVERIFY(shredder.bytesWritten() >= 4 * (24 << 20) * 9 / 10);
    QVERIFY(shredder.failures().isEmpty());
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.first().caption, "Destruction espace libre sur le disque " + m_mount + ":");
    QVERIFY(reports.last().position >= reports.first().maximum * 9 / 10);
}

void tst_FreeSpaceWipe::leftoversRemovedFirst()
{
    makeTree(m_mount, {"~STUfree17.tmp/~STUtmp.1:4096", "~STUfree17.tmp/~STUtmp.2:10",
                       "~STUfree18.tmp/notes.txt:3"});
    TShredder shredder;
    shredder.IntMethod = smZero;
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soDone);
    // A folder holding anything but filler files is somebody's: it stays.
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"~STUfree18.tmp"});
    QCOMPARE(readAll(m_mount + "/~STUfree18.tmp/notes.txt"), QByteArray("xxx"));
}

void tst_FreeSpaceWipe::cancelStopsWithinOneBlock()
{
    std::atomic<bool> cancel{false};
    TShredder shredder;
    shredder.setBlocksPerWrite(1);
    shredder.setCancelFlag(&cancel);
    shredder.setProgressCallback([&](const ShredProgress &) { cancel = true; });
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soUserCancel);
    QCOMPARE(shredder.bytesWritten(), qint64(shredder.IntFreeSpcFileCreationBlkSize));
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_FreeSpaceWipe::readOnlyVolumeFails()
{
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", m_mount}), 0);
    TShredder shredder;
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soFailed);
    QCOMPARE(shredder.bytesWritten(), qint64(0));
    QCOMPARE(shredder.failures().size(), 1);
    QCOMPARE(shredder.failures().first().kind, ShredFailure::WipeNoPlace);
    QCOMPARE(shredder.failures().first().detail, rv::platform::errorText(EROFS));
}

// A write error that is not "volume full" (here a file-size limit, EFBIG; a quota or an I/O
// error alike) ends the wipe with its reason instead of starting filler after empty filler.
void tst_FreeSpaceWipe::writeErrorStopsWithItsReason()
{
    std::atomic<bool> cancel{false};
    TShredder shredder;
    shredder.setCancelFlag(&cancel);
    int rounds = 0;
    shredder.setProgressCallback([&](const ShredProgress &) {
        if (++rounds > 100)
            cancel = true;   // an endless fill: stop it so that the test can say so
    });
    TShredOutcome outcome;
    {
        const FileSizeLimit limit(0);
        outcome = shredder.OverwriteDriveFreeSpace(m_mount);
    }
    QCOMPARE(outcome, soFailed);
    QCOMPARE(shredder.failures().size(), 1);
    QCOMPARE(shredder.failures().first().kind, ShredFailure::WipeWrite);
    QCOMPARE(shredder.failures().first().detail, rv::platform::errorText(EFBIG));
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Another program frees space while the wipe runs: the free figure rises over a round, and
// the wipe goes on until the volume is full all the same.
void tst_FreeSpaceWipe::spaceFreedMeanwhileIsFilledToo()
{
    makeTree(m_mount, {"big:8388608"});
    TShredder shredder;
    shredder.IntMethod = smZero;
    shredder.setProgressCallback([&](const ShredProgress &p) {
        if (p.position > 0)
            QFile::remove(m_mount + "/big");
    });
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soDone);
    QVERIFY(!QFile::exists(m_mount + "/big"));
    QVERIFY2(shredder.wipeFreeLeft() >= 0 && shredder.wipeFreeLeft() < (1 << 20),
             qPrintable(QString::number(shredder.wipeFreeLeft())));
}

// A second wipe of a volume while the first runs is refused, and leaves the first one's
// work folder alone (it would look like a leftover to it).
void tst_FreeSpaceWipe::secondWipeOfVolumeIsRefused()
{
    makeTree(m_mount, {"data/file:10"});
    TShredder first;
    first.IntMethod = smZero;
    TShredder second;
    TShredOutcome secondOutcome = soDone;
    first.setProgressCallback([&](const ShredProgress &p) {
        if (p.position > 0 && secondOutcome == soDone)
            secondOutcome = second.OverwriteDriveFreeSpace(m_mount + "/data");
    });
    QCOMPARE(first.OverwriteDriveFreeSpace(m_mount), soDone);
    QCOMPARE(secondOutcome, soFailed);
    QCOMPARE(second.failures().size(), 1);
    QCOMPARE(second.failures().first().kind, ShredFailure::WipeBusy);
    QCOMPARE(second.failures().first().path, m_mount);
    QCOMPARE(second.bytesWritten(), qint64(0));
    QVERIFY(first.failures().isEmpty());
    QCOMPARE(first.fillerFiles(), 5);
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"data"});
    // Once the first is over, the volume can be wiped again.
    TShredder third;
    third.IntMethod = smZero;
    QCOMPARE(third.OverwriteDriveFreeSpace(m_mount), soDone);
}

// ext4 keeps a part of its blocks for root: a wipe that stops at the "available" figure
// leaves the deleted data of that part as it was. Run by root, it fills as much as a plain
// fill until the volume is full.
void tst_FreeSpaceWipe::rootFillsTheReservedBlocks()
{
    QVERIFY(mountExt4(48, 10));
    const qint64 before = freeBytes(m_mount);
    const qint64 plainLeft = freeLeftByPlainFill(m_mount);
    QVERIFY(plainLeft >= 0 && plainLeft < before / 20);
    TShredder shredder;
    shredder.IntMethod = smZero;
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soDone);
    QVERIFY2(shredder.wipeFreeLeft() >= 0 && shredder.wipeFreeLeft() <= plainLeft + 65536,
             qPrintable(QStringLiteral("%1 left, %2 by a plain fill")
                            .arg(shredder.wipeFreeLeft()).arg(plainLeft)));
    QCOMPARE(shredder.wipeReservedLeft(), qint64(0));
    QVERIFY(fillersOn(m_mount).isEmpty());
    QVERIFY(freeBytes(m_mount) >= before - 64 * 1024);
}

QProcess *tst_FreeSpaceWipe::wipeProcess(const QStringList &prefix)
{
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args = prefix + QStringList{RVBENCH_PATH, "wipe", m_mount};
    process->start(args.first(), args.mid(1));
    return process;
}

// A normal user cannot write the part kept for root; the result says how much was left.
void tst_FreeSpaceWipe::normalUserIsToldOfTheReservedPart()
{
    QVERIFY(mountExt4(48, 10));
    const qint64 reserved = freeBytes(m_mount) - freeBytes(m_mount, true);
    QScopedPointer<QProcess> wipe(wipeProcess(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
    QVERIFY(wipe->waitForFinished(60000));
    const QString out = QString::fromUtf8(wipe->readAll());
    const QRegularExpressionMatch m =
        QRegularExpression("outcome=(-?\\d+) freeleft=(\\d+) reservedleft=(\\d+)").match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    QCOMPARE(m.captured(1).toInt(), int(soDone));
    const qint64 reservedLeft = m.captured(3).toLongLong();
    // All of the reserved part, and the few blocks the filesystem refuses a user at the end.
    QVERIFY2(reserved > (4 << 20) && reservedLeft >= reserved && reservedLeft <= reserved + (512 << 10),
             qPrintable(out));
    QVERIFY(fillersOn(m_mount).isEmpty());
}

// A wipe killed during its clean-up, at a removal or at a rename, leaves
// fillers that the next wipe recognises and removes: the free space comes back.
void tst_FreeSpaceWipe::killedCleanupIsFinishedByNextWipe_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("first removal") << "unlinkat:when=1";
    QTest::newRow("third removal") << "unlinkat:when=3";
    QTest::newRow("second rename") << "renameat2:when=2";
}

void tst_FreeSpaceWipe::killedCleanupIsFinishedByNextWipe()
{
    QFETCH(QString, call);
    if (QStandardPaths::findExecutable("strace").isEmpty())
        QSKIP("strace is needed to kill the wipe at a chosen system call");
    const QString syscall = call.section(':', 0, 0);
    const QString when = call.section(':', 1);
    const qint64 before = freeBytes(m_mount);
    QScopedPointer<QProcess> wipe(wipeProcess(
        {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + syscall,
         "-e", "inject=" + syscall + ":signal=SIGKILL:" + when}));
    QVERIFY(wipe->waitForFinished(60000));
    QVERIFY2(!wipe->readAll().contains("outcome="), "the wipe was not killed");

    TShredder next;
    next.IntMethod = smZero;
    QCOMPARE(next.OverwriteDriveFreeSpace(m_mount), soDone);
    QCOMPARE(fillersOn(m_mount), QStringList());
    QVERIFY(freeBytes(m_mount) >= before - 64 * 1024);
}

RV_TEST_MAIN_CORE(tst_FreeSpaceWipe)
#include "tst_freespacewipe.moc"
