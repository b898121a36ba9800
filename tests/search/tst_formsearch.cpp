/*
 * Tests the search window TFormSearch, its result model SearchResultModel and its summary text,
 * under a French language file and locale set in initTestCase. Window tests create a TFormSearch,
 * reach its controls by object name through rvtest::child, start searches with the BoutonSearch
 * button, and wait for SearchRunner::endSearch with a QSignalSpy. Settings under 'Recherches' are
 * cleared or written before a window is made, because the window reads its junk masks and its
 * place from there. The model tests build SearchHit values by hand and check sorting against an
 * oracle.
 */
#include "Controls.h"
#include "FormSearch.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "SearchResultModel.h"
#include "SearchRunner.h"
#include "SettingsKey.h"
#include "TestEnv.h"
#include "TreeFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

class tst_FormSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void junkFilesOnShow_data();
    void junkFilesOnShow();
    void summary_data();
    void summary();
    void searchEndsWithSummaryAndSizeFromControls();
    void stopReenablesControls();
    void keyboardGoesFromTheMasksToTheSearchButton();
    void closingStopsTheWalkAndKeepsThePlace();
    void twoWindowsSearchAtOnce();
    void resultsSortAndTakeBatchesWhileSorted();
    void sortOrdersEveryColumn_data();
    void sortOrdersEveryColumn();

private:
    // 3000 files in 3000 folders under 300 top folders, used by the tests that act on a search
    // while it runs.
    void fillBigTree();
    QTemporaryDir m_bigTree;
    // Lives for the whole run, because setAppLanguageFile is given its address.
    LanguageFile m_language;
};

namespace {

using rvtest::child;

// Returns '<missing>' when the key or the value is absent, so the data can tell an absent value
// from an empty one.
QString storedJunkFiles()
{
    SettingsKey key(SettingsKey::Access::ReadOnly);
    if (!key.openKey(QStringLiteral("Recherches"), false) || !key.valueExists(QStringLiteral("JunkFiles")))
        return QStringLiteral("<missing>");
    return key.readString(QStringLiteral("JunkFiles"));
}

bool controlsEnabled(QWidget *w)
{
    // True only if all five controls are enabled; the tests expect them off during a search and on
    // after it.
    return child<QCheckBox>(w, "Subfolders")->isEnabled() && child<QPushButton>(w, "BoutonParcourir")->isEnabled()
           && child<QToolButton>(w, "PngButtonSave")->isEnabled() && child<QToolButton>(w, "PngButtonLoad")->isEnabled()
           && child<QLineEdit>(w, "LabelDossierCourant")->isEnabled();
}

} // namespace

void tst_FormSearch::initTestCase()
{
    // Only the strings the tests compare are defined. The Subfolders caption shows that control
    // captions also come from this file.
    m_language.parse(QStringLiteral(
        "[FormSearch]\n"
        "StrObjetTrouve=objet trouvé\nStrObjetsTrouves=objets trouvés\nStrEn=en\nStrSeconde=seconde\nStrSecondes=secondes\n"
        "StrTousExamines=tous les dossiers examinés\nStrEt=et\nStrRechercheTerminee=Recherche terminée :\n"
        "StrAbandonRecherche=Recherche abandonnée\nStrNOM=NOM\nStrCHEMINDUDOSSIER=CHEMIN DU DOSSIER\n"
        "FormSearch.Subfolders.Caption=Sous-dossiers (tous)\n").toUtf8());
    setAppLanguageFile(&m_language);
    // The French locale groups thousands with '.', as in '12.345' in the summary rows.
    setAppLocale(QLocale(QLocale::French));
    fillBigTree();
}

void tst_FormSearch::cleanupTestCase()
{
    // Clears the pointer before m_language is destroyed along with the test object.
    setAppLanguageFile(nullptr);
}

void tst_FormSearch::fillBigTree()
{
    QList<QByteArray> tree;
    for (int i = 0; i < 3000; ++i)
        tree.append("d" + QByteArray::number(i % 300) + "/e" + QByteArray::number(i) + "/f.tmp");
    QVERIFY(rvtest::makeTree(m_bigTree.path(), tree));
}

void tst_FormSearch::junkFilesOnShow_data()
{
    QTest::addColumn<QString>("stored");   // "<missing>": no value
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterwards");
    const QString junk = TFormSearch::defaultJunkFiles();
    // A missing or blank value is replaced by the default masks, in both the memo and the
    // settings; the user's own masks are kept as they are.
    QTest::newRow("missing") << "<missing>" << junk << junk;
    QTest::newRow("blank") << "  \t " << junk << junk;
    QTest::newRow("own masks") << "*.log; *.old" << "*.log; *.old" << "*.log; *.old";
}

void tst_FormSearch::junkFilesOnShow()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, afterwards);
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // The key is deleted first so that no value from an earlier test remains.
        key.deleteKey(QStringLiteral("Recherches"));
        QVERIFY(key.openKey(QStringLiteral("Recherches"), true));
        if (stored != QLatin1String("<missing>"))
            key.writeString(QStringLiteral("JunkFiles"), stored);
    }
    // No parent and no delete: the window deletes itself on close, as
    // closingStopsTheWalkAndKeepsThePlace checks.
    auto *window = new TFormSearch(nullptr, QStringLiteral("/tmp"));
    window->show();
    QCOMPARE(child<QPlainTextEdit>(window, "MemoCriteria")->toPlainText(), shown);
    QCOMPARE(storedJunkFiles(), afterwards);
    QCOMPARE(child<QLineEdit>(window, "LabelDossierCourant")->text(), QStringLiteral("/tmp"));
    QCOMPARE(child<QCheckBox>(window, "Subfolders")->text(), QStringLiteral("Sous-dossiers (tous)"));
    // Pins the default mask text at 313 characters, so any change to it shows here.
    QCOMPARE(TFormSearch::defaultJunkFiles().size(), 313);
    window->close();
}

void tst_FormSearch::summary_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("emptyFolder");
    QTest::addColumn<QString>("text");
    // Zero and one object both take the singular, as do 0 and 1 seconds. Every text starts with a
    // space, and emptyFolder puts StrTousExamines and StrEt first.
    QTest::newRow("none") << qint64(0) << qint64(75) << false << " 0 objet trouvé en 75 secondes.";
    QTest::newRow("one") << qint64(1) << qint64(75) << false << " 1 objet trouvé en 75 secondes.";
    QTest::newRow("two") << qint64(2) << qint64(75) << false << " 2 objets trouvés en 75 secondes.";
    QTest::newRow("thousands") << qint64(12345) << qint64(75) << false << " 12.345 objets trouvés en 75 secondes.";
    QTest::newRow("whole system") << qint64(12345) << qint64(75) << true
                                  << " tous les dossiers examinés et 12.345 objets trouvés en 75 secondes.";
    QTest::newRow("one second") << qint64(3) << qint64(1) << false << " 3 objets trouvés en 1 seconde.";
    QTest::newRow("no second") << qint64(3) << qint64(0) << false << " 3 objets trouvés en 0 seconde.";
}

void tst_FormSearch::summary()
{
    QFETCH(qint64, count);
    QFETCH(qint64, seconds);
    QFETCH(bool, emptyFolder);
    QFETCH(QString, text);
    QCOMPARE(TFormSearch::summaryText(count, seconds, emptyFolder), text);
}

void tst_FormSearch::searchEndsWithSummaryAndSizeFromControls()
{
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"small.tmp:1023", "exact.tmp:1024", "folder.tmp/", "other.txt:5000"}));
    auto *window = new TFormSearch(nullptr, dir.path());
    window->show();
    child<QPlainTextEdit>(window, "MemoCriteria")->setPlainText(QStringLiteral("*.tmp"));
    child<QSpinBox>(window, "SizeMin")->setValue(1);
    child<QComboBox>(window, "SizeMinUnit")->setCurrentIndex(1);   // Ko
    child<QComboBox>(window, "SizeMaxUnit")->setCurrentIndex(3);   // "Au plus" 0 Go: no maximum
    QSignalSpy ended(window->searchList(), &SearchRunner::endSearch);
    child<QToolButton>(window, "BoutonSearch")->click();
    // A small tree may finish within the click, so the search may be either still running or
    // already ended.
    QVERIFY(window->isSearching() || ended.count() == 1);
    // QTRY_COMPARE runs the event loop until the end is delivered or the timeout passes.
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!window->isSearching());
    // Only exact.tmp passes: small.tmp is under 1 Ko, the folder is dropped by the nonzero
    // minimum, and other.txt fails the mask.
    QCOMPARE(window->results()->rowCount(), 1);
    QCOMPARE(window->results()->hit(0).name, QByteArray("exact.tmp"));
    const QString status = child<QLabel>(window, "LabelStatus")->text();
    QVERIFY2(status.startsWith(QStringLiteral("Recherche terminée : 1 objet trouvé en ")), qPrintable(status));
    QVERIFY2((status.endsWith(QStringLiteral(" seconde.")) || status.endsWith(QStringLiteral(" secondes."))), qPrintable(status));
    QVERIFY(controlsEnabled(window));
    // The button's default action returns to the start command once the search ends.
    QCOMPARE(child<QToolButton>(window, "BoutonSearch")->defaultAction()->objectName(), QStringLiteral("ActionStartSearch"));
    window->close();
}

void tst_FormSearch::stopReenablesControls()
{
    auto *window = new TFormSearch(nullptr, m_bigTree.path());
    window->show();
    child<QPlainTextEdit>(window, "MemoCriteria")->setPlainText(QStringLiteral("*.tmp"));
    auto *button = child<QToolButton>(window, "BoutonSearch");
    button->click();
    // While a search runs, the same button carries ActionStopSearch, so the next click stops it.
    QCOMPARE(button->defaultAction()->objectName(), QStringLiteral("ActionStopSearch"));
    QVERIFY(!controlsEnabled(window));
    button->click();   // now bound to the stop command
    // Stopping takes effect within the click: both the runner and the window report no search
    // before any event is processed.
    QVERIFY(!window->searchList()->isSearching());
    QVERIFY(!window->isSearching());
    QCOMPARE(child<QLabel>(window, "LabelStatus")->text(), QStringLiteral("Recherche abandonnée"));
    QVERIFY(controlsEnabled(window));
    QCOMPARE(button->defaultAction()->objectName(), QStringLiteral("ActionStartSearch"));
    QTest::qWait(50);   // a late wake-up of the stopped search changes nothing
    QCOMPARE(child<QLabel>(window, "LabelStatus")->text(), QStringLiteral("Recherche abandonnée"));
    window->close();
}

// Typed masks, Tab to the search button, Space: a search without the mouse.
void tst_FormSearch::keyboardGoesFromTheMasksToTheSearchButton()
{
    QTemporaryDir dir;
    QVERIFY(rvtest::makeTree(dir.path(), {"one.tmp:10", "two.txt:10"}));
    auto *window = new TFormSearch(nullptr, dir.path());
    window->show();
    // Key clicks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *masks = child<QPlainTextEdit>(window, "MemoCriteria");
    masks->setFocus();
    // Selecting everything first makes the typed text replace the masks the window showed.
    masks->selectAll();
    QTest::keyClicks(masks, QStringLiteral("*.tmp"));
    auto *button = child<QToolButton>(window, "BoutonSearch");
    // Up to three Tabs from the memo. The text check below shows the memo did not take a Tab as
    // text.
    for (int i = 0; i < 3 && !button->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QCOMPARE(masks->toPlainText(), QStringLiteral("*.tmp"));
    QSignalSpy ended(window->searchList(), &SearchRunner::endSearch);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(window->results()->rowCount(), 1);
    window->close();
}

void tst_FormSearch::closingStopsTheWalkAndKeepsThePlace()
{
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.deleteKey(QStringLiteral("Recherches"));
    }
    // The QPointer becomes null once the window deletes itself after close.
    QPointer<TFormSearch> window = new TFormSearch(nullptr, m_bigTree.path());
    window->show();
    // Move and resize happen after show, so these are the values saved on close.
    window->move(123, 77);
    window->resize(700, 500);
    QPointer<SearchRunner> runner = window->searchList();
    QSignalSpy ended(runner.data(), &SearchRunner::endSearch);
    child<QToolButton>(window, "BoutonSearch")->click();
    QVERIFY(window->close());
    // The walk was stopped (and its end delivered) before the window went.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!runner->isSearching());
    // Deletion on close is deferred, so the test waits for it.
    QTRY_VERIFY(window.isNull());
    {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        QVERIFY(key.openKey(QStringLiteral("Recherches"), false));
        QCOMPARE(key.readInteger(QStringLiteral("Width")), 700);
        QCOMPARE(key.readInteger(QStringLiteral("Height")), 500);
    }
    // An empty folder and no settings reset: the new window takes the size and place that were
    // just saved.
    auto *again = new TFormSearch(nullptr, QString());
    again->show();
    QCOMPARE(again->size(), QSize(700, 500));
    QCOMPARE(again->pos(), QPoint(123, 77));
    again->close();
}

void tst_FormSearch::twoWindowsSearchAtOnce()
{
    QTemporaryDir dir;
    // The default junk masks should find a.tmp and x/b.bak. The 'readme' mask should find
    // ReadMe.md and old_readme.txt, despite the case and the surrounding text.
    QVERIFY(rvtest::makeTree(dir.path(), {"a.tmp:2048", "ReadMe.md", "old_readme.txt", "x/b.bak"}));
    auto *junk = new TFormSearch(nullptr, dir.path());
    auto *readme = new TFormSearch(nullptr, dir.path());
    junk->show();
    readme->show();
    child<QPlainTextEdit>(readme, "MemoCriteria")->setPlainText(QStringLiteral("readme"));
    QSignalSpy endedJunk(junk->searchList(), &SearchRunner::endSearch);
    QSignalSpy endedReadme(readme->searchList(), &SearchRunner::endSearch);
    child<QToolButton>(junk, "BoutonSearch")->click();
    child<QToolButton>(readme, "BoutonSearch")->click();
    QTRY_COMPARE(endedJunk.count(), 1);
    QTRY_COMPARE(endedReadme.count(), 1);
    QCOMPARE(junk->results()->rowCount(), 2);
    QCOMPARE(readme->results()->rowCount(), 2);
    // Sizes not read by the walk are read when the list shows them.
    for (int row = 0; row < 2; ++row) {
        if (junk->results()->hit(row).name == "a.tmp")
            QCOMPARE(junk->results()->index(row, SearchResultModel::ColSize).data().toString(), FormatSize(2048));
    }
    junk->close();
    readme->close();
}

void tst_FormSearch::resultsSortAndTakeBatchesWhileSorted()
{
    // A persistent index must follow its row through sorts and merged batches.
    SearchResultModel model;
    const auto hit = [](const char *name, qint64 size) {
        SearchHit h;
        h.folder = "/f/";
        h.name = name;
        h.size = size;
        h.hasDetails = true;
        return h;
    };
    model.appendBatch({hit("b", 5), hit("D", 1)});
    const QPersistentModelIndex tracked = model.index(1, 0);   // "D"
    model.sort(SearchResultModel::ColName, Qt::AscendingOrder);
    // A batch appended after a sort is merged into place rather than added at the end.
    model.appendBatch({hit("c", 3), hit("a", 9)});
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data().toString());
    // Name order ignores case, so 'D' comes after 'c'.
    QCOMPARE(names, (QStringList{"a", "b", "c", "D"}));
    QCOMPARE(tracked.row(), 3);
    // By size descending the order is a(9), b(5), c(3), D(1), so the tracked D stays at row 3.
    model.sort(SearchResultModel::ColSize, Qt::DescendingOrder);
    QCOMPARE(model.hit(0).name, QByteArray("a"));
    QCOMPARE(tracked.row(), 3);
}

void tst_FormSearch::sortOrdersEveryColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    // One data row for every column in each direction.
    for (int column = 0; column < SearchResultModel::ColumnCount; ++column) {
        for (const bool ascending : {true, false})
            QTest::addRow("column %d %s", column, ascending ? "up" : "down") << column << ascending;
    }
}

// Whole sorts and batches merged into a sorted list, against a plain oracle on the shown
// texts and numbers: names sharing long prefixes, equal keys, folders of several lengths.
void tst_FormSearch::sortOrdersEveryColumn()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QRandomGenerator random(7);
    // Folders where one is a prefix of another, and one with a capital letter that the oracle
    // lowers.
    const QList<QByteArray> folders{"/a/", "/a/b/", "/B/", "/a/b/c/", "/z/"};
    const QList<QByteArray> exts{".tmp", ".TXT", ".png", "", ".bak"};
    const auto batch = [&](int count) {
        std::vector<SearchHit> hits;
        for (int i = 0; i < count; ++i) {
            SearchHit h;
            h.folder = folders[int(random.bounded(folders.size()))];
            // Fifty numbers in two cases before a shared 'longtail', so many names share long
            // prefixes and some are equal.
            h.name = (random.bounded(2) ? "Name" : "name") + QByteArray::number(random.bounded(50)) + "longtail"
                     + exts[int(random.bounded(exts.size()))];
            h.kind = random.bounded(8) == 0 ? SearchHit::Folder : SearchHit::File;
            // Files may have size 0 too, so the oracle puts folders at -1, below every file size.
            h.size = h.kind == SearchHit::Folder ? 0 : qint64(random.bounded(5));
            // Times run from -2000 to 2000 in steps of 1000, including negatives.
            h.modified = qint64(random.bounded(5)) * 1000 - 2000;
            h.hasDetails = true;
            hits.push_back(h);
        }
        return hits;
    };
    SearchResultModel model;
    // 300 hits are sorted as a whole, then batches of 100 and 1 are merged into the sorted list.
    model.appendBatch(batch(300));
    model.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    model.appendBatch(batch(100));
    model.appendBatch(batch(1));
    const auto key = [&](int row) -> std::pair<QString, qint64> {
        const SearchHit &h = model.hit(row);
        switch (column) {
        case SearchResultModel::ColName: return {QString::fromUtf8(h.name).toLower(), 0};
        // The folder comes first and then the name, with 0x01 between them. So '/a/' plus 0x01
        // sorts before '/a/b/', because 0x01 is lower than 'b'.
        case SearchResultModel::ColFolder: return {QString::fromUtf8(h.folder + '\x01' + h.name).toLower(), 0};
        case SearchResultModel::ColSize: return {QString(), h.kind == SearchHit::Folder ? -1 : h.size};
        // The type is taken from the shown text, since the hit has no field for it.
        case SearchResultModel::ColType: return {model.index(row, column).data().toString().toLower(), 0};
        // Any other column is the modified time.
        default: return {QString(), h.modified};
        }
    };
    QCOMPARE(model.rowCount(), 401);
    for (int row = 1; row < model.rowCount(); ++row) {
        const auto a = key(row - 1), b = key(row);
        // Only neighbours are compared, and equal keys may come in either order, so the check is
        // 'not out of order' rather than strictly increasing.
        QVERIFY2(ascending ? !(b < a) : !(a < b), qPrintable(QStringLiteral("rows %1 and %2").arg(row - 1).arg(row)));
    }
}

RV_TEST_MAIN(tst_FormSearch)
#include "tst_formsearch.moc"
