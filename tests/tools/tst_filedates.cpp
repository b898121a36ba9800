/*
 * Checks how an item's date is set: twoSecondTime takes a time down to an even second without
 * milliseconds and refuses times before 1980 or after 2107. applyItemDate gives a file that
 * stepped time and keeps its access time, while a folder takes the exact time, access time too,
 * even before 1980. It is also checked on read-only files, on paths that do not exist, on symbolic
 * links and on a volume mounted read-only. Each test first gives its items the known time kOld
 * with utimensat and then reads the times back through statPath.
 */
#include "FileDates.h"
#include "FileStatus.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rv::platform::NodeStat;

namespace {

// Whole seconds in local time, so the round trip through epoch seconds and nanoseconds compares
// equal to the millisecond.
const QDateTime kOld = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));

void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The result of statPath is not looked at; if it fails, the default NodeStat is returned.
NodeStat statOf(const QString &path)
{
    NodeStat st;
    rv::platform::statPath(QFile::encodeName(path), st);
    return st;
}

// Gives 'path' (a file or a folder) the known times kOld, access and modification.
void setOld(const QString &path)
{
    const timespec times[2] = {{time_t(kOld.toSecsSinceEpoch()), 0}, {time_t(kOld.toSecsSinceEpoch()), 0}};
    // AT_SYMLINK_NOFOLLOW gives a link its own times and leaves its target alone.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

QDateTime mtimeOf(const QString &path)
{
    // Nanoseconds are cut down to milliseconds, which is exact for the whole-second times these
    // tests set.
    return QDateTime::fromMSecsSinceEpoch(statOf(path).mtimeNs() / 1000000);
}

QDateTime atimeOf(const QString &path)
{
    return QDateTime::fromMSecsSinceEpoch(statOf(path).atimeNs() / 1000000);
}

} // namespace

class tst_FileDates : public QObject
{
    Q_OBJECT
private slots:
    void twoSecondSteps_data();
    void twoSecondSteps();
    void itemsTakeTheirTimes_data();
    void itemsTakeTheirTimes();
    void readOnlyFileKeepsItsDate();
    void vanishedItemIsMissing();
    void linkTakesItsOwnTimeOnly();
    void readOnlyVolumeRefuses();
};

void tst_FileDates::twoSecondSteps_data()
{
    QTest::addColumn<QDateTime>("when");
    // An invalid expected time means twoSecondTime must return no value.
    QTest::addColumn<QDateTime>("expected");   // invalid: refused
    const QDate day(2026, 12, 14);
    QTest::newRow("odd second goes down") << QDateTime(day, QTime(14, 5, 9)) << QDateTime(day, QTime(14, 5, 8));
    QTest::newRow("even second kept") << QDateTime(day, QTime(14, 5, 8)) << QDateTime(day, QTime(14, 5, 8));
    // 0.999 past one second: the milliseconds go first, then the odd second 1 goes down to 0.
    QTest::newRow("milliseconds dropped") << QDateTime(day, QTime(0, 0, 1, 999)) << QDateTime(day, QTime(0, 0, 0));
    QTest::newRow("first day of 1980") << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0))
                                       << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0));
    QTest::newRow("before 1980") << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)) << QDateTime();
    // 23:59:59 on the last day of 2107 is still in range and steps down to :58; the next second,
    // in 2108, is refused.
    QTest::newRow("last of 2107") << QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59))
                                  << QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
    QTest::newRow("after 2107") << QDateTime(QDate(2108, 1, 1), QTime(0, 0, 0)) << QDateTime();
}

void tst_FileDates::twoSecondSteps()
{
    QFETCH(QDateTime, when);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> stepped = twoSecondTime(when);
    QCOMPARE(stepped.has_value(), expected.isValid());
    if (stepped)
        QCOMPARE(*stepped, expected);
}

void tst_FileDates::itemsTakeTheirTimes_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QDateTime>("when");
    // An invalid mtime means the call must be refused and the item keep kOld.
    QTest::addColumn<QDateTime>("mtime");   // invalid: the item keeps kOld
    QTest::addColumn<bool>("atimeChanges");
    const QDateTime odd(QDate(2026, 12, 14), QTime(14, 5, 9));
    const QDateTime early(QDate(1975, 6, 1), QTime(8, 0, 1));
    // For a file, the odd second 09 is taken down to 08 and the access time stays kOld; a folder
    // takes 09 exactly and its access time becomes 'when'.
    QTest::newRow("file: two-second step, access kept") << false << odd << odd.addSecs(-1) << false;
    QTest::newRow("folder: exact, access too") << true << odd << odd << true;
    QTest::newRow("file before 1980 refused") << false << early << QDateTime() << false;
    QTest::newRow("folder before 1980 taken") << true << early << early << true;
}

void tst_FileDates::itemsTakeTheirTimes()
{
    QFETCH(bool, folder);
    QFETCH(QDateTime, when);
    QFETCH(QDateTime, mtime);
    QFETCH(bool, atimeChanges);
    QTemporaryDir dir;
    const QString path = dir.filePath("item");
    if (folder) {
        QVERIFY(QDir().mkdir(path));
        // A file inside the folder, also at kOld, shows at the end that dating the folder leaves
        // its contents alone.
        makeFile(path + "/inside");
        setOld(path + "/inside");
    } else {
        makeFile(path);
    }
    setOld(path);

    const DateResult result = applyItemDate(QFile::encodeName(path), when);
    // Done is expected exactly when a new modification time is expected.
    QCOMPARE(result.outcome == DateOutcome::Done, mtime.isValid());
    QCOMPARE(mtimeOf(path), mtime.isValid() ? mtime : kOld);
    QCOMPARE(atimeOf(path), atimeChanges ? when : kOld);
    if (folder)
        QCOMPARE(mtimeOf(path + "/inside"), kOld);
}

void tst_FileDates::readOnlyFileKeepsItsDate()
{
    // Also as the administrator, who may write anything: no write bit means read-only.
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.txt");
    makeFile(path);
    setOld(path);
    // Only the read bits for owner and group are left, so no class has a write bit.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    const DateResult result = applyItemDate(QFile::encodeName(path), QDateTime::currentDateTime());
    QCOMPARE(result.outcome, DateOutcome::FileRefused);
    // A refusal carries a reason that is not empty.
    QVERIFY(!result.reason.isEmpty());
    QCOMPARE(mtimeOf(path), kOld);
}

void tst_FileDates::vanishedItemIsMissing()
{
    QTemporaryDir dir;
    QCOMPARE(applyItemDate(QFile::encodeName(dir.filePath("gone")), kOld).outcome, DateOutcome::Missing);
    // A name below a folder that does not exist is also Missing rather than a refusal.
    QCOMPARE(applyItemDate(QFile::encodeName(dir.filePath("gone/below")), kOld).outcome, DateOutcome::Missing);
}

void tst_FileDates::linkTakesItsOwnTimeOnly()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    const QString link = dir.filePath("link");
    makeFile(target);
    setOld(target);
    QVERIFY(QFile::link(target, link));
    // An even second, so the two-second step leaves it unchanged and the link's time can be
    // compared exactly.
    const QDateTime when(QDate(2020, 3, 4), QTime(5, 6, 8));
    QCOMPARE(applyItemDate(QFile::encodeName(link), when).outcome, DateOutcome::Done);
    // The link and its target now differ, so statPath here reads the link itself.
    QCOMPARE(mtimeOf(link), when);
    QCOMPARE(mtimeOf(target), kOld);
}

void tst_FileDates::readOnlyVolumeRefuses()
{
    // Without root the test is skipped, not failed.
    if (::geteuid() != 0)
        QSKIP("mounting a read-only volume needs root");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("volume");
    QVERIFY(QDir().mkdir(mountPoint));
    QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "rvdates", mountPoint}), 0);
    // The guard unmounts on every way out of the test, including an early return from a failed
    // QCOMPARE or QVERIFY.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mountPoint}); });
    makeFile(mountPoint + "/file");
    QVERIFY(QDir().mkdir(mountPoint + "/folder"));
    setOld(mountPoint + "/file");
    setOld(mountPoint + "/folder");
    // The items get kOld while the volume can still be written; the remount then makes every
    // change fail.
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", mountPoint}), 0);

    const QDateTime when(QDate(2020, 3, 4), QTime(5, 6, 8));
    // The same failing volume is reported as FileRefused for a file and FolderRefused for a
    // folder.
    QCOMPARE(applyItemDate(QFile::encodeName(mountPoint + "/file"), when).outcome, DateOutcome::FileRefused);
    QCOMPARE(applyItemDate(QFile::encodeName(mountPoint + "/folder"), when).outcome, DateOutcome::FolderRefused);
    QCOMPARE(mtimeOf(mountPoint + "/file"), kOld);
    QCOMPARE(mtimeOf(mountPoint + "/folder"), kOld);
}

RV_TEST_MAIN_CORE(tst_FileDates)
#include "tst_filedates.moc"
