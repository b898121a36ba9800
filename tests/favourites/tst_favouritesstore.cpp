// The favourites store: additions with their rules, sorting, removal, the old settings file
// and two processes adding at the same moment.
#include "FavouritesStore.h"
#include "SettingsKey.h"
#include "TestEnv.h"

#include <QCollator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>

using namespace favourites;

// Test cases for the favourites store. QtTest calls init before each of them, so every case starts
// with no stored favourites and a French default locale.
class tst_FavouritesStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void additions_data();
    void additions();
    void sortUsesTheLocaleAndDropsGonePaths_data();
    void sortUsesTheLocaleAndDropsGonePaths();
    void removeTakesOnlyThatFavourite();
    void legacyNames_data();
    void legacyNames();
    void importAppendsInFileOrderAndFlagPersists();
    void twoProcessesAddingLoseNothing();

private:
    QStringList storedValueNames() const;
};

void tst_FavouritesStore::init()
{
    // Deletes the Favoris and Mainform keys so that no case sees values written by an earlier one,
    // including the import-question flag checked at the end of
    // importAppendsInFileOrderAndFlagPersists.
    settingsGuard([] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.deleteKey(QStringLiteral("Favoris"));
        key.deleteKey(QStringLiteral("Mainform"));
    });
    // The accent row of the sort test expects this locale's collation order.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

// Reads the value names stored under Favoris without writing anything. When openKey fails, for
// example because the key is absent, the result is an empty list.
QStringList tst_FavouritesStore::storedValueNames() const
{
    SettingsKey key(SettingsKey::Access::ReadOnly);
    return key.openKey(QStringLiteral("Favoris"), false) ? key.valueNames() : QStringList();
}

void tst_FavouritesStore::additions_data()
{
    // "+p" adds p, "!p" makes p gone from the disk. Existence is the test's own table.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("one path") << QStringList{"+/d/a"} << QStringList{"/d/a"};
    // The third add of /d/a still returns true, but the list stays /d/a, /d/b.
    QTest::newRow("duplicate keeps its first place") << QStringList{"+/d/a", "+/d/b", "+/d/a"} << QStringList{"/d/a", "/d/b"};
    // /d/doc matches /d/Doc without case, so the spelling added first is the one kept.
    QTest::newRow("names compare without case") << QStringList{"+/d/Doc", "+/d/doc"} << QStringList{"/d/Doc"};
    QTest::newRow("gone path stays until the next add") << QStringList{"+/d/a", "+/d/b", "!/d/a"} << QStringList{"/d/a", "/d/b"};
    // Adding /d/c checks the stored paths again and drops /d/a, which was marked gone after it was
    // stored.
    QTest::newRow("next add drops the gone path") << QStringList{"+/d/a", "+/d/b", "!/d/a", "+/d/c"} << QStringList{"/d/b", "/d/c"};
    // /d/c is marked gone before its add. addFavourite still returns true, but /d/c is never
    // stored.
    QTest::newRow("a gone path added is not kept") << QStringList{"+/d/a", "!/d/c", "+/d/c"} << QStringList{"/d/a"};
}

void tst_FavouritesStore::additions()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stored);
    QSet<QString> gone;
    // The lambda captures gone by reference, so a mark made between two adds is seen by the later
    // add.
    const ExistsTest exists = [&gone](const QString &path) { return !gone.contains(path); };
    for (const QString &step : steps) {
        // Strips the one-character marker, '+' or '!', leaving the path.
        const QString path = step.mid(1);
        if (step.startsWith(QLatin1Char('!')))
            gone.insert(path);
        else
            QVERIFY(addFavourite(path, exists));
    }
    QCOMPARE(favouritePaths(), stored);
}

void tst_FavouritesStore::sortUsesTheLocaleAndDropsGonePaths_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("case ignored") << QStringList{"/x/b", "/x/A", "/x/C"} << QStringList{"/x/A", "/x/b", "/x/C"};
    // Code-point order would put "é" after "f".
    QTest::newRow("accents by the locale") << QStringList{"/x/f", "/x/éa", "/x/e"} << QStringList{"/x/e", "/x/éa", "/x/f"};
    // /gone/a is stored while every path exists, and only the sort should drop it.
    QTest::newRow("gone path dropped") << QStringList{"/x/b", "/gone/a", "/x/a"} << QStringList{"/x/a", "/x/b"};
}

void tst_FavouritesStore::sortUsesTheLocaleAndDropsGonePaths()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, sorted);
    bool adding = true;
    // While adding is true every path exists, so /gone paths get stored. Once adding is false, the
    // same test reports them gone.
    const ExistsTest exists = [&adding](const QString &path) { return adding || !path.startsWith(QLatin1String("/gone")); };
    for (const QString &path : paths)
        QVERIFY(addFavourite(path, exists));
    adding = false;
    // An empty optional stands for a failed sort, which the next check rejects.
    const std::optional<QStringList> result = sortFavourites(exists);
    QVERIFY(result);
    QCOMPARE(*result, sorted);
    // The stored value names must follow the sorted order, so the sort writes its result back to
    // the settings.
    QCOMPARE(storedValueNames(), sorted);
}

void tst_FavouritesStore::removeTakesOnlyThatFavourite()
{
    const ExistsTest all = [](const QString &) { return true; };
    for (const char *path : {"/d/a", "/d/b", "/d/c"})
        addFavourite(QLatin1String(path), all);
    // /d/B removes /d/b, because matching ignores case.
    QVERIFY(removeFavourite(QStringLiteral("/d/B")));
    // Removing a path that was never stored still reports true and changes nothing.
    QVERIFY(removeFavourite(QStringLiteral("/d/none")));
    QCOMPARE(favouritePaths(), (QStringList{"/d/a", "/d/c"}));
}

void tst_FavouritesStore::legacyNames_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("names");
    // The lines end in CRLF. Names come back in file order, not sorted, and the values 1 and 0
    // make no difference.
    QTest::newRow("keys in file order, values ignored")
        << QByteArray("[Favoris]\r\nC:\\b=1\r\nC:\\a=0\r\n") << QStringList{"C:\\b", "C:\\a"};
    // The section name matches without case, and reading stops at the next section, so x and y are
    // not taken.
    QTest::newRow("only the Favoris section, any case")
        << QByteArray("[Autre]\nx=1\n[FAVORIS]\n/a=1\n[Fin]\ny=1\n") << QStringList{"/a"};
    // The ';' comment, the blank line, the empty key of "=1" and "plain", which has no '=', are
    // all skipped.
    QTest::newRow("comments, blanks and lines without a key")
        << QByteArray("[Favoris]\n; note\n\n=1\nplain\n/a=1\n") << QStringList{"/a"};
    // /a repeats /A without case, so only the first spelling is kept.
    QTest::newRow("a repeated key is one favourite")
        << QByteArray("[Favoris]\n/A=1\n/a=1\n") << QStringList{"/A"};
    // The single byte 0xE9 is not valid UTF-8, so the file is read as Windows-1252, as the row
    // name says.
    QTest::newRow("Windows-1252 file") << QByteArray("[Favoris]\nC:\\Donn\xe9" "es=1\n") << QStringList{"C:\\Données"};
    // Keys written before any section header give no names.
    QTest::newRow("no section") << QByteArray("/a=1\n") << QStringList{};
}

void tst_FavouritesStore::legacyNames()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, names);
    QCOMPARE(legacyFavouriteNames(ini), names);
}

void tst_FavouritesStore::importAppendsInFileOrderAndFlagPersists()
{
    // The favourite already stored stays first, and its repeat in the file is not added a second
    // time.
    addFavourite(QStringLiteral("/d/kept"), [](const QString &) { return true; });
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ravendole.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Favoris]\n/d/z=1\n/d/kept=1\n/d/a=1\n");
    file.close();
    QVERIFY(importLegacyFavourites(ini));
    // The new names are appended in file order (z before a), not sorted.
    QCOMPARE(favouritePaths(), (QStringList{"/d/kept", "/d/z", "/d/a"}));
    // An ini file that does not exist makes the import return false.
    QVERIFY(!importLegacyFavourites(dir.filePath(QStringLiteral("missing.ini"))));

    // The flag starts false because init deleted the keys. Setting it returns true, and it then
    // reads back as true.
    QVERIFY(!importQuestionAsked());
    QVERIFY(setImportQuestionAsked());
    QVERIFY(importQuestionAsked());
}

void tst_FavouritesStore::twoProcessesAddingLoseNothing()
{
    QTemporaryDir dir;
    // Creates 100 empty files, a0 to a49 and b0 to b49, so that every path added exists on the
    // disk.
    for (const char *prefix : {"a", "b"}) {
        for (int i = 0; i < 50; ++i) {
            QFile file(dir.filePath(QLatin1String(prefix) + QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QProcess first, second;
    // Both processes are started before either is waited for, so their adds run at the same time.
    // Each gets the folder, a prefix and a count.
    first.start(QStringLiteral(FAVOURITES_ADDER), {dir.path(), QStringLiteral("a"), QStringLiteral("50")});
    second.start(QStringLiteral(FAVOURITES_ADDER), {dir.path(), QStringLiteral("b"), QStringLiteral("50")});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const QStringList stored = favouritePaths();
    // Exactly 100 entries, all of them distinct, proves that no add was lost and none was stored
    // twice.
    QCOMPARE(stored.size(), 100);
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()).size(), 100);
}

RV_TEST_MAIN_CORE(tst_FavouritesStore)
#include "tst_favouritesstore.moc"
