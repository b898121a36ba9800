// The GUI-free decisions of the main window: pane texts, the weighing of a selection, the
// inverse selection, the enable rules and the splitter zones.
#include "ActionRules.h"
#include "Selection.h"
#include "TestEnv.h"

#include <QtTest>

// Registers SelectionList with Qt's meta-type system, which lets it be held in a QVariant and used
// as a QTest data column type.
Q_DECLARE_METATYPE(SelectionList)

namespace {
// The unit words travel with the task: no language file is installed here, so a size with its
// unit shows that the task formats with the words it was given.
const StatusWords kWords{QStringLiteral("1 objet"), QStringLiteral("objets"), QStringLiteral("sélection"),
                         QStringLiteral("sélections"),
                         SizeWords{QStringLiteral("octets"), QStringLiteral("Ko"), QStringLiteral("Mo"),
                                   QStringLiteral("Go"), QStringLiteral("To"), QStringLiteral("octet")}};

// "a:5" is a file a of 5 bytes, "d/:12" a folder d weighing 12 bytes.
SelectionList items(const QStringList &entries)
{
    // Builds the selection items named by entries such as "a:5". Each entry yields a path under
    // "/shown/" and, as its second value, whether the name ended in '/'. For example, "d/:12"
    // gives {"/shown/d", true} and "a:5" gives {"/shown/a", false}. The size part is ignored here.
    SelectionList list;
    for (const QString &entry : entries) {
        // section(':', 0, 0) keeps only the text before the first colon. An entry with no colon is
        // taken whole as the name.
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        list.append({QStringLiteral("/shown/") + name.chopped(name.endsWith(QLatin1Char('/')) ? 1 : 0),
                     name.endsWith(QLatin1Char('/'))});
    }
    return list;
}

// Maps the same paths that items() builds to the size written after the colon, so that the sizeOf
// callback in selection() can look items up by path. For example, "d/:2048" becomes "/shown/d" ->
// 2048.
QHash<QString, quint64> sizes(const QStringList &entries)
{
    QHash<QString, quint64> result;
    for (const QString &entry : entries) {
        QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        // section(':', 1) takes everything after the first colon. toULongLong() yields 0 for text
        // that is not a number, so an entry without a size weighs nothing.
        result.insert(QStringLiteral("/shown/") + name, entry.section(QLatin1Char(':'), 1).toULongLong());
    }
    return result;
}
} // namespace

// Each slot ending in _data fills a row table, and its partner slot runs once per row with QFETCH.
// The other slots check a single function directly.
class tst_Selection : public QObject
{
    Q_OBJECT
private slots:
    void objectCount_data();
    void objectCount();
    void selection_data();
    void selection();
    void selectionErrorKeepsPane();
    void inverse_data();
    void inverse();
    void inverseApplies_data();
    void inverseApplies();
    void enableRules_data();
    void enableRules();
    void folderSizePrompt();
    void splitterZones_data();
    void splitterZones();
    void lastName_data();
    void lastName();
    void priority();
};

void tst_Selection::objectCount_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // A count of zero gives an empty text, not "0 objets", so the pane shows nothing for an empty
    // list.
    QTest::newRow("empty list") << qint64(0) << QString();
    // A count of one uses the singular word as given, with no number put in front of it.
    QTest::newRow("one item: the text alone") << qint64(1) << QStringLiteral("1 objet");
    QTest::newRow("several") << qint64(7) << QStringLiteral("7 objets");
    // 1200 is shown as "1.200", so the count is formatted with digit grouping before the plural
    // word is added.
    QTest::newRow("thousands grouped") << qint64(1200) << QStringLiteral("1.200 objets");
}

void tst_Selection::objectCount()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(objectCountText(count, kWords), text);
}

void tst_Selection::selection_data()
{
    QTest::addColumn<QStringList>("list");       // every item of the list with its size
    QTest::addColumn<QStringList>("selected");   // names of the selected items
    QTest::addColumn<quint64>("folderSize");     // the shown folder's own size
    QTest::addColumn<QString>("text");

    const QStringList list{"a:1000", "b:24", "d/:2048", "e:0", "f:0"};
    QTest::newRow("nothing selected") << list << QStringList{} << quint64(0) << QString();
    // A size under one kilo-unit is written as a whole number with the bytes word: 1000 -> "1000
    // octets".
    QTest::newRow("one file") << list << QStringList{"a:1000"} << quint64(0) << QStringLiteral("1 sélection 1000 octets");
    // A folder is weighed through the size callback like a file. Its 2048 bytes are 2048 / 1024 =
    // 2.00, shown as "2,00 Ko" with two decimals.
    QTest::newRow("one folder weighs its tree") << list << QStringList{"d/:2048"} << quint64(0)
                                                << QStringLiteral("1 sélection 2,00 Ko");
    // A single selected empty file still yields a text. The emptiness rule in the "only empty
    // files" row below applies only when several items are selected.
    QTest::newRow("one empty file still shows") << list << QStringList{"e:0"} << quint64(0) << QStringLiteral("1 sélection 0 octets");
    // 1000 + 24 + 2048 = 3072 bytes = 3 × 1024, hence "3,00 Ko" after "3 sélections".
    QTest::newRow("several add up") << list << QStringList{"a:1000", "b:24", "d/:2048"} << quint64(0)
                                    << QStringLiteral("3 sélections 3,00 Ko");
    // Two selected files that both weigh 0 give an empty text rather than "2 sélections 0 octets".
    QTest::newRow("only empty files: nothing") << list << QStringList{"e:0", "f:0"} << quint64(0) << QString();
    // With every item selected the folder is weighed once, as a whole.
    QTest::newRow("all items: the folder's size") << list << list << quint64(5 * 1024 * 1024)
                                                  << QStringLiteral("5 sélections 5,00 Mo");
}

void tst_Selection::selection()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, selected);
    QFETCH(quint64, folderSize);
    QFETCH(QString, text);

    QHash<QString, quint64> known = sizes(list);
    // The shown folder's own path carries the folder size, so a whole-folder query through sizeOf
    // finds it instead of 0.
    known.insert(QStringLiteral("/shown"), folderSize);
    const SelectionList all = items(list);
    SelectionSnapshot snapshot;
    snapshot.selected = items(selected);
    // itemCount is the length of the whole list, so selectionText can tell when everything is
    // selected.
    snapshot.itemCount = all.size();
    snapshot.shownFolder = QStringLiteral("/shown");
    QStringList asked;
    // Records every path that selectionText asks about, so the test can check which items were
    // weighed.
    const auto sizeOf = [&](const SelectionItem &item) {
        asked.append(item.path);
        return known.value(item.path);
    };
    const std::optional<QString> result = selectionText(snapshot, sizeOf, kWords);
    // Any run that does not throw must produce a value. An empty text is still a value, and it
    // differs from the missing value that signals a failure.
    QVERIFY(result);
    QCOMPARE(*result, text);
    // With several items all selected, the only path asked for must be the folder itself, once.
    // Every individual item must be skipped.
    if (selected.size() > 1 && selected.size() == list.size())
        QCOMPARE(asked, QStringList{QStringLiteral("/shown")});
}

void tst_Selection::selectionErrorKeepsPane()
{
    SelectionSnapshot snapshot;
    snapshot.selected = items({"a:1", "b:2"});
    snapshot.itemCount = 5;
    // Every size query throws, so any weighing fails.
    const auto failing = [](const SelectionItem &) -> quint64 { throw std::runtime_error("gone"); };
    // On a failed weighing, selectionText returns no value at all rather than an empty text. This
    // leaves the caller free to keep the pane as it was.
    QVERIFY(!selectionText(snapshot, failing, kWords).has_value());
}

void tst_Selection::inverse_data()
{
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<QList<bool>>("folders");
    QTest::addColumn<bool>("includeFolders");
    QTest::addColumn<QList<bool>>("expected");
    const QList<bool> folders{true, false, true, false, false};
    // Only files flip here. Folders at indexes 0 and 2 keep true and false, and files 1, 3 and 4
    // go from true, false, false to false, true, true.
    QTest::newRow("files only: folders keep their state")
        << QList<bool>{true, true, false, false, false} << folders << false << QList<bool>{true, false, false, true, true};
    // With folders included, every entry flips: {T,T,F,F,F} becomes {F,F,T,T,T}.
    QTest::newRow("folders included") << QList<bool>{true, true, false, false, false} << folders << true
                                      << QList<bool>{false, false, true, true, true};
    QTest::newRow("no folders in the list") << QList<bool>{true, false, false, false} << QList<bool>{false, false, false, false}
                                            << false << QList<bool>{false, true, true, true};
}

void tst_Selection::inverse()
{
    QFETCH(QList<bool>, selected);
    QFETCH(QList<bool>, folders);
    QFETCH(bool, includeFolders);
    QFETCH(QList<bool>, expected);
    QCOMPARE(invertedSelection(selected, folders, includeFolders), expected);
}

void tst_Selection::inverseApplies_data()
{
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<bool>("applies");
    // With three items, inversion is refused even though one item is selected.
    QTest::newRow("three items: never") << qint64(3) << qint64(1) << false;
    QTest::newRow("four items, one selected") << qint64(4) << qint64(1) << true;
    // With nothing selected, inversion is refused even with four items.
    QTest::newRow("four items, none selected") << qint64(4) << qint64(0) << false;
}

void tst_Selection::inverseApplies()
{
    QFETCH(qint64, items);
    QFETCH(qint64, selected);
    QFETCH(bool, applies);
    QCOMPARE(canInverseSelection(items, selected), applies);
}

void tst_Selection::enableRules_data()
{
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("selectionActions");
    QTest::addColumn<bool>("rename");
    // An empty list disables select-all as well as every selection action.
    QTest::newRow("empty list") << qint64(0) << qint64(0) << false << false << false;
    QTest::newRow("items, none selected") << qint64(5) << qint64(0) << true << false << false;
    QTest::newRow("one item selected") << qint64(5) << qint64(1) << true << true << false;
    QTest::newRow("two items selected") << qint64(5) << qint64(2) << true << true << true;
}

void tst_Selection::enableRules()
{
    QFETCH(qint64, items);
    QFETCH(qint64, selected);
    QFETCH(bool, selectAll);
    QFETCH(bool, selectionActions);
    QFETCH(bool, rename);
    // The third and fourth values are the back and forward history states. The checks further down
    // expect exactly false and true for the two history actions.
    const QHash<QString, bool> states = actionStates({items, selected, false, true});
    QCOMPARE(states.value(QStringLiteral("ActionListeSelection")), selectAll);
    // Each of these actions must be present in the returned map, and each must follow the
    // selectionActions column. A missing key would read as false through value(), so contains() is
    // checked first.
    for (const char *name : {"ActionCouper", "ActionCopier", "ActionSupprimer", "ActionShredder", "ActionDateHeure",
                             "ActionExport", "ActionAddFileFavori", "ActionAddFolderFavori"}) {
        QVERIFY2(states.contains(QLatin1String(name)), name);
        QCOMPARE(states.value(QLatin1String(name)), selectionActions);
    }
    QCOMPARE(states.value(QStringLiteral("ActionRenommer")), rename);
    // The history actions follow the list's history, whatever the selection.
    QCOMPARE(states.value(QStringLiteral("ActionDeplacePrecedent")), false);
    QCOMPARE(states.value(QStringLiteral("ActionDeplaceSuivant")), true);
    // Paste follows the clipboard only.
    QVERIFY(!states.contains(QStringLiteral("ActionColler")));
}

void tst_Selection::folderSizePrompt()
{
    // Argument 0 hides the folder size pane, 1 shows it disabled and 2 shows the prompt.
    QCOMPARE(folderSizePane(0), FolderSizePane::Hidden);
    QCOMPARE(folderSizePane(1), FolderSizePane::Disabled);
    QCOMPARE(folderSizePane(2), FolderSizePane::Prompt);
}

void tst_Selection::splitterZones_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zone");
    // Both panels 600 high: files above 280, folders below 320.
    QTest::newRow("top") << 10 << int(SplitterZoom::Files);
    QTest::newRow("just above the middle band") << 279 << int(SplitterZoom::Files);
    // y = 300 lies inside the band between 280 and 320, which restores both panels.
    QTest::newRow("middle") << 300 << int(SplitterZoom::Restore);
    QTest::newRow("bottom") << 590 << int(SplitterZoom::Folders);
}

void tst_Selection::splitterZones()
{
    QFETCH(int, y);
    QFETCH(int, zone);
    // The two 600 values are the two panel heights from the comment above.
    QCOMPARE(int(splitterZoomFor(y, 600, 600)), zone);
}

void tst_Selection::lastName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << QStringLiteral("/home/me/Documents") << QStringLiteral("Documents");
    // For "/" the part after the last separator is empty, so the copied name is an empty string.
    QTest::newRow("root copies an empty text") << QStringLiteral("/") << QString();
    // A path with no separator is returned whole.
    QTest::newRow("no separator") << QStringLiteral("relative") << QStringLiteral("relative");
}

void tst_Selection::lastName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(lastPathName(path), name);
}

void tst_Selection::priority()
{
    // 99 is a sentinel value, used to show whether a call wrote to nice.
    int nice = 99;
    // Indexes 0, 1 and 2 map to a negative, a zero and a positive nice value, in that order.
    QVERIFY(niceForPriorityIndex(0, &nice));
    QVERIFY(nice < 0);
    QVERIFY(niceForPriorityIndex(1, &nice));
    QCOMPARE(nice, 0);
    QVERIFY(niceForPriorityIndex(2, &nice));
    QVERIFY(nice > 0);
    nice = 99;
    // Indexes outside 0..2 return false and leave nice at the sentinel 99, as the final check
    // confirms.
    QVERIFY(!niceForPriorityIndex(3, &nice));
    QVERIFY(!niceForPriorityIndex(-1, &nice));
    QCOMPARE(nice, 99);
}

RV_TEST_MAIN_CORE(tst_Selection)
#include "tst_selection.moc"
