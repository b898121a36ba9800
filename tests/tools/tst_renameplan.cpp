/*
 * Tests the rename planner end to end. parseRenamePattern turns a pattern text and a start number
 * into a RenamePattern. planRenames turns that pattern and a list of encoded paths into RenameStep
 * entries, each with a new name and a problem text. runRenames carries out the steps: it can first
 * write the original items into a zip, and it watches an atomic stop flag throughout. The tests
 * expect each file made by makeFiles to hold its own name as content, so reading a renamed file
 * shows which original went where.
 */
#include "RenamePlan.h"
#include "TestEnv.h"
#include "ToolFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// Joins each name onto the folder with a slash and converts it to the file-system encoding, giving
// the byte paths that planRenames and runRenames take.
QList<QByteArray> pathsOf(const QString &folder, const QStringList &names)
{
    QList<QByteArray> paths;
    for (const QString &name : names)
        paths.append(QFile::encodeName(folder + QLatin1Char('/') + name));
    return paths;
}

// Decodes each step's newName back to a QString, so a plan can be compared with a plain list of
// expected names.
QStringList newNames(const QList<RenameStep> &steps)
{
    QStringList names;
    for (const RenameStep &step : steps)
        names.append(QFile::decodeName(step.newName));
    return names;
}

// Returns the marker "<missing>" when the file cannot be opened, so a missing file never compares
// equal to a file whose content is empty.
QString contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Returns the archive's entry names sorted, with folder entries keeping their trailing slash, as
// in "album/". An archive that cannot be opened yields a single marker entry, so the comparison
// fails with a readable value.
QStringList zipEntries(const QByteArray &path)
{
    int error = 0;
    zip_t *zip = zip_open(path.constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {QStringLiteral("<no archive>")};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_close(zip);
    names.sort();
    return names;
}

} // namespace

// Each slot is one test; each _data slot feeds rows to the slot of the same name through QFETCH.
class tst_RenamePlan : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void faults_data();
    void faults();
    void clashKeepsBothAndTheRunGoesOn();
    void namesFreedEarlierInTheRunAreNoClash();
    void archiveHoldsTheItemsByName();
    void stopBeforeTheRunStillArchivesButRenamesNothing();
    void archiveTakesAFreeNameAndItsFailureRenamesNothing();
};

// Each row gives a pattern, a start text and the item names, plus the names expected in item
// order. For example, "Photo$.*" with start "1" turns "a.PNG" into "Photo1.png": the counter
// replaces $ and ".*" keeps the item's own extension, lowered.
void tst_RenamePlan::names_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expected");
    const QStringList three{"a.png", "b.gif", "c.jpg"};
    QTest::newRow("suffix replaces every extension")
        << "Photo$.jpg" << "001" << three << QStringList{"Photo001.jpg", "Photo002.jpg", "Photo003.jpg"};
    QTest::newRow("keep extension, lowered") << "Photo$.*" << "1" << QStringList{"a.PNG", "b.gif"}
                                             << QStringList{"Photo1.png", "Photo2.gif"};
    QTest::newRow("keep extension drops the suffix") << "Photo$_x.*" << "1" << QStringList{"a.png"}
                                                     << QStringList{"Photo1.png"};
    QTest::newRow("no extension") << "Photo$" << "1" << QStringList{"a.png", "b"} << QStringList{"Photo1", "Photo2"};
    // The typed width is kept with zero padding, so "0099" gives "P0099" then "P0100"; with "99"
    // the second name simply grows to "P100".
    QTest::newRow("width of the typed number") << "P$" << "0099" << QStringList{"a", "b"}
                                               << QStringList{"P0099", "P0100"};
    QTest::newRow("numbers outgrow the width") << "P$" << "99" << QStringList{"a", "b"} << QStringList{"P99", "P100"};
    // With ".*", "README" has no extension and becomes "P7", while "x.TAR.GZ" keeps only its last
    // extension, lowered, giving "P8.gz".
    QTest::newRow("keep mode, item without extension") << "P$.*" << "7" << QStringList{"README", "x.TAR.GZ"}
                                                       << QStringList{"P7", "P8.gz"};
    // Only the text after the last slash is used, so the file is renamed to "P1.txt" in its own
    // folder.
    QTest::newRow("only the last part of the text") << "sub/P$.txt" << "1" << QStringList{"a"}
                                                    << QStringList{"P1.txt"};
    // 2147483647 is the largest start accepted, and the counter still goes on to 2147483648 for
    // the second item instead of wrapping negative.
    QTest::newRow("no wrap past the 32-bit limit") << "P$" << "2147483647" << QStringList{"a", "b"}
                                                   << QStringList{"P2147483647", "P2147483648"};
}

// Checks the plan, then runs it with an empty archive path and item list, so no archive is
// written. Every item must be renamed without a failure, and each new name must hold the content
// of the item at the same index.
void tst_RenamePlan::names()
{
    QFETCH(QString, pattern);
    QFETCH(QString, start);
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);
    RenamePattern parsed;
    QCOMPARE(parseRenamePattern(pattern, start, parsed), PatternFault::None);
    QTemporaryDir dir;
    makeFiles(dir.path(), items);
    const QList<RenameStep> steps = planRenames(parsed, pathsOf(dir.path(), items));
    QCOMPARE(newNames(steps), expected);

    // A const flag that stays false, so the run is never asked to stop.
    const std::atomic<bool> noStop{false};
    const RenameReport report = runRenames({}, {}, steps, noStop);
    QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join('\n')));
    QCOMPARE(report.renamed, int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(contentOf(dir.filePath(expected.at(i))), items.at(i));
}

// Dollar covers a missing $, two of them and an empty pattern, so exactly one $ is needed.
// EmptyNumber covers both an empty start and one with a non-digit. Any start above 2147483647
// gives NumberTooLarge, even one too long for 64 bits.
void tst_RenamePlan::faults_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("start");
    QTest::addColumn<PatternFault>("fault");
    QTest::newRow("no $") << "Photo.jpg" << "1" << PatternFault::Dollar;
    QTest::newRow("two $") << "Ph$oto$.jpg" << "1" << PatternFault::Dollar;
    QTest::newRow("empty pattern") << "" << "1" << PatternFault::Dollar;
    QTest::newRow("empty number") << "P$" << "" << PatternFault::EmptyNumber;
    QTest::newRow("not digits") << "P$" << "1a" << PatternFault::EmptyNumber;
    QTest::newRow("just over 32 bits") << "P$" << "2147483648" << PatternFault::NumberTooLarge;
    QTest::newRow("far over 64 bits") << "P$" << "99999999999999999999999" << PatternFault::NumberTooLarge;
}

void tst_RenamePlan::faults()
{
    QFETCH(QString, pattern);
    QFETCH(QString, start);
    QFETCH(PatternFault, fault);
    RenamePattern parsed;
    QCOMPARE(parseRenamePattern(pattern, start, parsed), fault);
}

// P2.txt already exists, so only b.txt's step carries a problem. a.txt and c.txt are still
// renamed, one failure naming b.txt is reported, and both P2.txt and b.txt keep their own content.
void tst_RenamePlan::clashKeepsBothAndTheRunGoesOn()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a.txt", "b.txt", "c.txt", "P2.txt"});
    RenamePattern pattern;
    QCOMPARE(parseRenamePattern(QStringLiteral("P$.txt"), QStringLiteral("1"), pattern), PatternFault::None);
    const QList<RenameStep> steps = planRenames(pattern, pathsOf(dir.path(), {"a.txt", "b.txt", "c.txt"}));
    QVERIFY(steps.at(0).problem.isEmpty());
    QVERIFY(!steps.at(1).problem.isEmpty());
    QVERIFY(steps.at(2).problem.isEmpty());

    const std::atomic<bool> noStop{false};
    const RenameReport report = runRenames({}, {}, steps, noStop);
    QCOMPARE(report.renamed, 2);
    QCOMPARE(report.failures.size(), 1);
    QVERIFY(report.failures.first().contains(QStringLiteral("b.txt")));
    QCOMPARE(contentOf(dir.filePath("P2.txt")), QStringLiteral("P2.txt"));
    QCOMPARE(contentOf(dir.filePath("b.txt")), QStringLiteral("b.txt"));
    QCOMPARE(contentOf(dir.filePath("P1.txt")), QStringLiteral("a.txt"));
    QCOMPARE(contentOf(dir.filePath("P3.txt")), QStringLiteral("c.txt"));
}

void tst_RenamePlan::namesFreedEarlierInTheRunAreNoClash()
{
    // P1 → P2 frees P1 for the next item, but P2 is taken until the item holding it is
    // renamed later in the run.
    QTemporaryDir dir;
    makeFiles(dir.path(), {"P1", "P2", "x"});
    RenamePattern pattern;
    QCOMPARE(parseRenamePattern(QStringLiteral("P$"), QStringLiteral("2"), pattern), PatternFault::None);
    // With start 2, the order P2, P1, x gives P2 (unchanged), P3 and P4. P3 and P4 are free, and
    // keeping a name is not a clash.
    const QList<RenameStep> steps = planRenames(pattern, pathsOf(dir.path(), {"P2", "P1", "x"}));
    QCOMPARE(newNames(steps), (QStringList{"P2", "P3", "P4"}));
    QVERIFY2(steps.at(0).problem.isEmpty(), "an unchanged name is no clash");
    QVERIFY(steps.at(1).problem.isEmpty());

    const QList<RenameStep> chained = planRenames(pattern, pathsOf(dir.path(), {"P1", "P2"}));
    QVERIFY2(!chained.at(0).problem.isEmpty(), "P2 is still there when P1 would take its name");
}

// The items include a folder, which the archive stores recursively with its folder entries.
// renameArchivePath builds the archive name inside the items' folder from the given moment,
// written as year, month, day, then hour, minute, second.
void tst_RenamePlan::archiveHoldsTheItemsByName()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a.jpg", "b.jpg", "other.txt"});
    QVERIFY(QDir(dir.path()).mkpath("album/inner"));
    makeFiles(dir.path(), {"album/inner/deep.jpg"});
    const QList<QByteArray> items = pathsOf(dir.path(), {"a.jpg", "b.jpg", "album"});
    RenamePattern pattern;
    QCOMPARE(parseRenamePattern(QStringLiteral("V$.*"), QStringLiteral("1"), pattern), PatternFault::None);
    const QByteArray archive = renameArchivePath(QFile::encodeName(dir.path()), QDateTime(QDate(2026, 5, 17), QTime(14, 3, 27)));
    QCOMPARE(archive, QFile::encodeName(dir.path()) + "/_Ravendole-Renommer_originaux_-20260517-140327.zip");

    const std::atomic<bool> noStop{false};
    // The archive is written from the original paths, so its entries carry the old names. renamed
    // counts the folder as one of the 3.
    const RenameReport report = runRenames(archive, items, planRenames(pattern, items), noStop);
    QVERIFY(report.archiveError.isEmpty());
    QCOMPARE(report.renamed, 3);
    QCOMPARE(zipEntries(archive), (QStringList{"a.jpg", "album/", "album/inner/", "album/inner/deep.jpg", "b.jpg"}));
    QVERIFY(QFile::exists(dir.filePath("V1.jpg")));
}

// The stop flag is already set before the run starts. The archive is still written with both
// items, but stopped is reported, nothing is renamed, and both originals remain.
void tst_RenamePlan::stopBeforeTheRunStillArchivesButRenamesNothing()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a", "b"});
    const QList<QByteArray> items = pathsOf(dir.path(), {"a", "b"});
    RenamePattern pattern;
    QCOMPARE(parseRenamePattern(QStringLiteral("P$"), QStringLiteral("1"), pattern), PatternFault::None);
    const QByteArray archive = QFile::encodeName(dir.filePath("orig.zip"));
    const std::atomic<bool> stop{true};
    const RenameReport report = runRenames(archive, items, planRenames(pattern, items), stop);
    QVERIFY(report.stopped);
    QCOMPARE(report.renamed, 0);
    QCOMPARE(zipEntries(archive), (QStringList{"a", "b"}));
    QVERIFY(QFile::exists(dir.filePath("a")) && QFile::exists(dir.filePath("b")));
}

// When the timestamped archive name is already taken, "-2" is put before ".zip".
void tst_RenamePlan::archiveTakesAFreeNameAndItsFailureRenamesNothing()
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QByteArray folder = QFile::encodeName(dir.path());
    makeFiles(dir.path(), {"_Ravendole-Renommer_originaux_-20260102-030405.zip"});
    QCOMPARE(renameArchivePath(folder, when), folder + "/_Ravendole-Renommer_originaux_-20260102-030405-2.zip");

    // An item that cannot be read stops the run before any rename.
    makeFiles(dir.path(), {"a"});
    // "gone" names no file, so writing the archive fails. The test expects archiveError to be
    // filled and renamed to stay 0, leaving "a" under its old name.
    const QList<QByteArray> items = pathsOf(dir.path(), {"a", "gone"});
    RenamePattern pattern;
    QCOMPARE(parseRenamePattern(QStringLiteral("P$"), QStringLiteral("1"), pattern), PatternFault::None);
    const std::atomic<bool> noStop{false};
    const RenameReport report = runRenames(renameArchivePath(folder, when), items, planRenames(pattern, items), noStop);
    QVERIFY(!report.archiveError.isEmpty());
    QCOMPARE(report.renamed, 0);
    QVERIFY(QFile::exists(dir.filePath("a")));
}

RV_TEST_MAIN_CORE(tst_RenamePlan)
#include "tst_renameplan.moc"
