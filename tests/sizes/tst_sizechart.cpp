// The size chart page on small folders: paging and its buttons, the bars' values, order and
// marks, the titles from the preferences, the mode switch and the double-click on a bar.
#include "ChartMeasureJob.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
#include "SizeChart.h"
#include "SizeChartData.h"
#include "SizeChartPage.h"
#include "TestEnv.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The number of bytes in a MiB.
constexpr qint64 MiB = 1048576;

// A folder of 'folders' subfolders ("d000", "d001", ...), each holding one file of
// sizes[i] bytes when given (sparse, so large sizes cost nothing), and of 'files' files.
struct Fixture
{
    QTemporaryDir dir;
    QList<ChartItem> items;   // folders first, then files, in creation order

    // Folder names are zero-padded to three digits, so name order follows creation order: "d007"
    // sorts before "d010". Folders past the end of sizes stay empty.
    Fixture(int folders, int files, const QList<qint64> &sizes = {})
    {
        for (int i = 0; i < folders; ++i) {
            const QString name = QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0'));
            QDir(dir.path()).mkdir(name);
            if (i < sizes.size())
                makeFile(name + QStringLiteral("/content"), sizes[i]);
            items.append({name, QFile::encodeName(dir.filePath(name)), true});
        }
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("f%1.bin").arg(i);
            // File sizes grow by 2048 bytes: f0.bin has 2048 bytes, f1.bin 4096.
            makeFile(name, 2048 * (i + 1));
            items.append({name, QFile::encodeName(dir.filePath(name)), false});
        }
    }
    void makeFile(const QString &name, qint64 size) const
    {
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_WRONLY | O_CREAT, 0644);
        // A failing QVERIFY only returns from this helper; the calling test goes on.
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, size) == 0);
        ::close(fd);
    }
};

// Aborts the whole run with qFatal when no child has that name, because every caller dereferences
// the result at once.
template<typename T>
T *child(const QWidget &page, const char *name)
{
    T *widget = page.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// The preference outlives the test, so the tests that set one to true set it back to false at the
// end.
void setPreference(const QString &name, bool value)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeBool(name, value);
}

} // namespace

class tst_SizeChart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chartValue_data();
    void chartValue();
    void valuePattern_data();
    void valuePattern();
    void pageButtons_data();
    void pageButtons();
    void noSubfoldersMeansOneHiddenPage();
    void twentyFiveFoldersMakeTwoPages();
    void barsKeepListOrderAndSmallFoldersShowZero();
    void switchingModeReturnsToPageOne();
    void titlesFollowThePreferences();
    void doubleClickOpensTheBarsFolder();
    void newFillDropsTheRunningMeasurement();

private:
    // Fills 'page' from 'items' and waits for the end.
    static void fill(SizeChartPage &page, const QList<ChartItem> &items, const QString &folder = {});

    // Kept as a member because setAppLanguageFile is given its address, so it has to live through
    // all the tests.
    LanguageFile m_language;
};

void tst_SizeChart::initTestCase()
{
    // French strings for the page label, the titles and the Mo and Ko patterns used for the marks.
    m_language.parse(QStringLiteral("[FenetrePrincipale]\n"
                                    "StrPage=Page\nStrDe=de\nStrDossiers=Dossiers\nStrObjetsMajuscules=Objets\n"
                                    "StrTailleDesSousdoss=Taille des sous-dossiers de\nStrTailleDesFichiers=Taille des fichiers de\n"
                                    "StrFormatMoEntier=#,##0 Mo\nStrFormatMoDecimal=#,##0.00 Mo\n"
                                    "StrFormatKoEntier=#,##0 Ko\nStrFormatKoDecimal=#,##0.00 Ko\n"
                                    "StrCalculFolderSize=Calcul en cours\n")
                         .toUtf8());
    setAppLanguageFile(&m_language);
}

void tst_SizeChart::fill(SizeChartPage &page, const QList<ChartItem> &items, const QString &folder)
{
    // The source is a callable that the page asks for its items; the lambda captures copies so it
    // doesn't depend on the caller's list.
    page.setSource([items, folder] { return SizeChartPage::Source{folder, items}; });
    QSignalSpy filled(&page, &SizeChartPage::filled);
    page.Fill();
    // Waits up to ten seconds for the measurement to end.
    QVERIFY(filled.wait(10000));
}

void tst_SizeChart::chartValue_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<qint64>("value");
    // In folder mode values count whole MiB, rounded down: MiB - 1 bytes gives 0.
    QTest::newRow("folder just under 1 MiB") << MiB - 1 << true << qint64(0);
    // In files mode values count KiB: 1048575 / 1024 gives 1023, rounded down.
    QTest::newRow("file just under 1 MiB") << MiB - 1 << false << qint64(1023);
    // 2^50 bytes divided by 2^20 gives 2^30.
    QTest::newRow("folder of 2^50 bytes") << (qint64(1) << 50) << true << (qint64(1) << 30);
    QTest::newRow("empty file") << qint64(0) << false << qint64(0);
    // The -1 of a vanished file passes through unchanged.
    QTest::newRow("vanished file") << qint64(-1) << false << qint64(-1);
}

void tst_SizeChart::chartValue()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, folders);
    QFETCH(qint64, value);
    QCOMPARE(::chartValue(bytes, folders), value);
}

void tst_SizeChart::valuePattern_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero, integer") << 0.0 << "#,##0 Mo" << "0 Mo";
    QTest::newRow("zero, decimal") << 0.0 << "#,##0.00 Mo" << "0,00 Mo";
    // With '.' as the group separator and ',' for decimals, 1234567 becomes "1.234.567".
    QTest::newRow("thousands") << 1234567.0 << "#,##0 Ko" << "1.234.567 Ko";
    QTest::newRow("thousands, decimal") << 1234.0 << "#,##0.00 Ko" << "1.234,00 Ko";
    QTest::newRow("no grouping") << 1234.0 << "0 Mo" << "1234 Mo";
    QTest::newRow("text before") << 12.0 << "Taille #,##0" << "Taille 12";
    // Zeros in the pattern pad to a least number of digits: 7 with "000" gives "007".
    QTest::newRow("least digits") << 7.0 << "000" << "007";
    QTest::newRow("empty pattern") << 42.0 << "" << "42";
}

void tst_SizeChart::valuePattern()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(formatChartValue(value, pattern, QLatin1Char('.'), QLatin1Char(',')), text);
}

void tst_SizeChart::pageButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("enabled");   // first, previous, next, last; "-" hidden
    QTest::newRow("one page") << 1 << 1 << "-";
    // On the first page, first and previous are disabled.
    QTest::newRow("first of two") << 1 << 2 << "..NL";
    QTest::newRow("last of two") << 2 << 2 << "FP..";
    QTest::newRow("middle") << 3 << 5 << "FPNL";
}

void tst_SizeChart::pageButtons()
{
    QFETCH(int, page);
    QFETCH(int, count);
    QFETCH(QString, enabled);
    const ChartPageButtons b = chartPageButtons(page, count);
    QCOMPARE(b.visible, enabled != QLatin1String("-"));
    if (b.visible) {
        // One letter per enabled button and "." per disabled one, in the column's order.
        const QString got = QString(b.first ? 'F' : '.') + (b.previous ? 'P' : '.') + (b.next ? 'N' : '.') + (b.last ? 'L' : '.');
        QCOMPARE(got, enabled);
    }
}

void tst_SizeChart::noSubfoldersMeansOneHiddenPage()
{
    Fixture tree(0, 3);
    SizeChartPage page;
    page.show();
    fill(page, tree.items);
    // With only files, folder mode draws no bars but still counts one page, and the navigation
    // panel stays hidden.
    QCOMPARE(page.chart()->bars().size(), 0);
    QCOMPARE(page.chart()->pageCount(), 1);
    QVERIFY(!child<QWidget>(page, "PanelChartNavInside")->isVisible());
    QCOMPARE(child<QLabel>(page, "LabelNumPage")->text(), QStringLiteral("Page 1 de 1"));
}

void tst_SizeChart::twentyFiveFoldersMakeTwoPages()
{
    Fixture tree(25, 0);
    SizeChartPage page;
    page.show();
    fill(page, tree.items);
    SizeChart *chart = page.chart();
    QCOMPARE(chart->bars().size(), 25);
    // Page 1 holds 24 bars, so the 25th starts page 2.
    QCOMPARE(chart->pageCount(), 2);
    QVERIFY(child<QWidget>(page, "PanelChartNavInside")->isVisible());
    QVERIFY(!child<QToolButton>(page, "ChartFirstPg")->isEnabled());
    QVERIFY(!child<QToolButton>(page, "ChartPgPreced")->isEnabled());

    QTest::mouseClick(child<QToolButton>(page, "ChartPgSuivant"), Qt::LeftButton);
    QCOMPARE(chart->page(), 2);
    QCOMPARE(child<QLabel>(page, "LabelNumPage")->text(), QStringLiteral("Page 2 de 2"));
    QVERIFY(child<QToolButton>(page, "ChartFirstPg")->isEnabled());
    QVERIFY(child<QToolButton>(page, "ChartPgPreced")->isEnabled());
    QVERIFY(!child<QToolButton>(page, "ChartPgSuivant")->isEnabled());
    QVERIFY(!child<QToolButton>(page, "ChartLastPg")->isEnabled());
    // The second page holds the 25th bar alone: only its row answers.
    int rowsHit = 0;
    // Scans every row at a quarter of the width; barAt gives -1 outside any bar.
    for (int y = 0; y < chart->height(); ++y) {
        const int bar = chart->barAt(QPoint(chart->width() / 4, y));
        QVERIFY(bar == -1 || bar == 24);
        rowsHit += bar == 24;
    }
    QVERIFY(rowsHit > 0);

    QTest::mouseClick(child<QToolButton>(page, "ChartFirstPg"), Qt::LeftButton);
    QCOMPARE(chart->page(), 1);
    QTest::mouseClick(child<QToolButton>(page, "ChartLastPg"), Qt::LeftButton);
    QCOMPARE(chart->page(), 2);
}

void tst_SizeChart::barsKeepListOrderAndSmallFoldersShowZero()
{
    // Folder values round down to whole MiB: 3, 0, 5 and 0.
    Fixture tree(4, 0, {3 * MiB, MiB - 1, 5 * MiB + 10, 0});
    // The list's order is neither by name nor by size.
    const QList<ChartItem> items = {tree.items[2], tree.items[0], tree.items[1], tree.items[3]};
    SizeChartPage page;
    fill(page, items);
    const QList<SizeChart::Bar> &bars = page.chart()->bars();
    QCOMPARE(bars.size(), 4);
    // Each label is the position, " - ", the name and three trailing spaces.
    const QStringList labels = {"1 - d002   ", "2 - d000   ", "3 - d001   ", "4 - d003   "};
    const QList<qint64> values = {5, 3, 0, 0};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bars[i].label, labels[i]);
        QCOMPARE(bars[i].value, values[i]);
        QCOMPARE(bars[i].native, items[i].native);
        QVERIFY(bars[i].colour.red() <= 254 && bars[i].colour.green() <= 254 && bars[i].colour.blue() <= 254);
    }
    QVERIFY(page.chart()->marksVisible());
    QCOMPARE(page.chart()->markText(0), QStringLiteral("0 Mo"));

    // The two-decimals preference switches the marks to the decimal pattern on the next fill.
    setPreference(QStringLiteral("CheckSize2d.Checked"), true);
    fill(page, items);
    QCOMPARE(page.chart()->markText(0), QStringLiteral("0,00 Mo"));
    // Set back so later tests see it off.
    setPreference(QStringLiteral("CheckSize2d.Checked"), false);
}

void tst_SizeChart::switchingModeReturnsToPageOne()
{
    // 60 folders at 24 a page give three pages.
    Fixture tree(60, 3);
    SizeChartPage page;
    page.show();
    fill(page, tree.items);
    QCOMPARE(page.chart()->pageCount(), 3);
    page.chart()->setPage(3);
    QCOMPARE(child<QLabel>(page, "LabelNumPage")->text(), QStringLiteral("Page 3 de 3"));

    QSignalSpy filled(&page, &SizeChartPage::filled);
    // The files button switches mode and fills again, hence the wait.
    QTest::mouseClick(child<QToolButton>(page, "BtnGrafFichiers"), Qt::LeftButton);
    QVERIFY(filled.wait(10000));
    QVERIFY(!page.foldersMode());
    QCOMPARE(page.chart()->page(), 1);
    QCOMPARE(page.chart()->bars().size(), 3);
    QCOMPARE(page.chart()->bars().first().value, qint64(2));   // f0.bin: 2048 bytes = 2 Ko
    QCOMPARE(page.chart()->leftAxisTitle(), QStringLiteral("Objets"));
    QCOMPARE(child<QLabel>(page, "LabelNumPage")->text(), QStringLiteral("Page 1 de 1"));
}

void tst_SizeChart::titlesFollowThePreferences()
{
    Fixture tree(2, 1);
    SizeChartPage page;
    // With the folders title on, the title is the caption and then the folder.
    setPreference(QStringLiteral("CheckFoldersTitres.Checked"), true);
    fill(page, tree.items, QStringLiteral("/shown/folder"));
    QCOMPARE(page.chart()->titleLines(), (QStringList{"Taille des sous-dossiers de", "/shown/folder"}));

    // Files mode has a setting of its own, unset here.
    page.setFoldersMode(false);
    fill(page, tree.items, QStringLiteral("/shown/folder"));
    QVERIFY(page.chart()->titleLines().isEmpty());

    setPreference(QStringLiteral("CheckFoldersTitres.Checked"), false);
    page.setFoldersMode(true);
    fill(page, tree.items, QStringLiteral("/shown/folder"));
    QVERIFY(page.chart()->titleLines().isEmpty());
}

void tst_SizeChart::doubleClickOpensTheBarsFolder()
{
    // 120 folders at 24 a page give five pages.
    Fixture tree(120, 0);
    SizeChartPage page;
    page.resize(900, 700);
    page.show();
    fill(page, tree.items);
    SizeChart *chart = page.chart();
    QCOMPARE(chart->pageCount(), 5);
    chart->setPage(5);
    QSignalSpy open(&page, &SizeChartPage::openFolderRequested);

    // Bars 97 to 120 are on page 5; bar 101 is the fifth row.
    for (const int wanted : {100, 96, 119}) {
        QPoint at(-1, -1);
        // The first y at mid-width where barAt reports the wanted bar; two pixels lower is inside
        // its row.
        for (int y = 0; y < chart->height() && at.y() < 0; ++y) {
            if (chart->barAt(QPoint(chart->width() / 2, y)) == wanted)
                at = QPoint(chart->width() / 2, y + 2);
        }
        QVERIFY2(at.y() >= 0, qPrintable(QStringLiteral("no row for bar %1").arg(wanted + 1)));
        QTest::mouseDClick(chart, Qt::LeftButton, {}, at);
        QCOMPARE(open.size(), 1);
        // The signal carries the bar's native path bytes.
        QCOMPARE(open.takeFirst().at(0).toByteArray(), tree.items[wanted].native);
    }

    // Outside the bars, on a folder that is gone, or in files mode: nothing opens.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(chart->width() / 2, chart->height() - 2));
    // Bar 101's folder is removed so its double-click meets a folder that is gone.
    QDir(QFile::decodeName(tree.items[100].native)).removeRecursively();
    QPoint gone(-1, -1);
    for (int y = 0; y < chart->height() && gone.y() < 0; ++y) {
        if (chart->barAt(QPoint(chart->width() / 2, y)) == 100)
            gone = QPoint(chart->width() / 2, y + 2);
    }
    QTest::mouseDClick(chart, Qt::LeftButton, {}, gone);
    page.setFoldersMode(false);
    // In files mode the same spot, 20 pixels lower, emits nothing either.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, gone + QPoint(0, 20));
    // None of the three double-clicks emitted the signal.
    QCOMPARE(open.size(), 0);
}

void tst_SizeChart::newFillDropsTheRunningMeasurement()
{
    Fixture tree(30, 0);
    SizeChartPage page;
    QSignalSpy status(&page, &SizeChartPage::statusText);
    page.setSource([&tree] { return SizeChartPage::Source{QString(), tree.items}; });
    QSignalSpy filled(&page, &SizeChartPage::filled);
    page.Fill();
    // The second Fill replaces the first; only one filled signal arrives, with all 30 bars.
    page.Fill();
    QVERIFY(filled.wait(10000));
    QCOMPARE(filled.size(), 1);
    QCOMPARE(page.chart()->bars().size(), 30);
    QCOMPARE(page.chart()->bars().last().label, QStringLiteral("30 - d029   "));
    // The last status is empty and no override cursor is left.
    QCOMPARE(status.last().at(0).toString(), QString());
    QVERIFY(!QApplication::overrideCursor());

    page.Fill();
    // Cancelling ends the measurement at once: no filled signal comes within 300 ms.
    page.cancelMeasure();
    QVERIFY(!page.isMeasuring());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(status.last().at(0).toString(), QString());
    QVERIFY(!filled.wait(300));
}

RV_TEST_MAIN(tst_SizeChart)
#include "tst_sizechart.moc"
