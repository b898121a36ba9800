// Where the explorer starts and what it remembers: the start modes and the snapshot taken at
// close, the back and forward commands, the widths of the list's columns, and the commands of
// the folder tree. Each test starts real main windows on folders made in the sandbox.
#include "Controls.h"
#include "FolderTreeModel.h"
#include "Mainform.h"
#include "SettingsKey.h"
#include "SettingsValues.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// Language number 0 opens the French file the build puts beside the executable: the notices
// under test are texts of that file.
void resetSettings(int language)
{
    // Each group the window reads or writes at start and at close is removed, so every case starts
    // with no stored state; a group that is already absent is skipped rather than deleted.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const char *name : {"Mainform", "Preferences", "Cliche", "DossiersOuverts", "FilesSelected", "VELcolonnes"}) {
        if (key.keyExists(QLatin1String(name)))
            key.deleteKey(QLatin1String(name));
    }
    // Preferences was just deleted by the loop above, so it is opened with creation allowed before
    // the language is written into it.
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), language);
}

// Writes 'values' into 'keyName': integers as integers, the rest as strings.
void writeValues(const QString &keyName, const QList<std::pair<QString, QVariant>> &values)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    // Opening with creation allowed brings back a group that resetSettings deleted, so a test can
    // write into any of them right after init.
    QVERIFY(key.openKey(keyName, true));
    for (const auto &[name, value] : values) {
        // Only a QVariant that holds an int is written as an integer:
        // {"RadioGroupCliche.ItemIndex", 1} is stored as a number. Any other type, including a
        // QString of digits, goes through toString and is stored as text, as RunDossier is.
        if (value.typeId() == QMetaType::Int)
            key.writeInteger(name, value.toInt());
        else
            key.writeString(name, value.toString());
    }
}

// A name missing from the group is simply not in the hash, so value() on it gives an invalid
// QVariant; the tests compare against that to check that a value was not stored.
QHash<QString, QVariant> values(const QString &keyName)
{
    return rvtest::settingsValues(keyName);
}

// A fresh folder in the sandbox holding 'entries' ("d/" marks a folder).
QString makeFolder(const QString &name, const QStringList &entries)
{
    // In the test's sandbox beside its home folder, not in it: the home folder is also a place
    // of the tree, and these tests are about the tree under "/".
    const QString folder = rvtest::sandbox().path() + QStringLiteral("/snap/") + name;
    // Removing the folder first means nothing from an earlier run, or from an earlier row of a
    // data-driven test, can remain; mkpath then creates it with any missing parents.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const QString &entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry;
        // A trailing slash makes a folder with all its missing parents, so "a/x/" works even
        // without "a/" before it. Any other entry becomes an empty file, which QFile does not
        // place in a folder that is missing, so a file inside a folder must come after that folder
        // in the list.
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else
            QFile(path).open(QIODevice::WriteOnly);
    }
    return folder;
}

QStringList numberedFiles(int count)
{
    QStringList names;
    // Names are padded to two digits, so 15 gives f00.txt to f14.txt and name order matches number
    // order: f02 sorts before f10.
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// Shows the window and waits until start-up and the replay of the snapshot have ended.
void start(TMainform &window)
{
    // The window must be exposed first; after that both flags are awaited for up to 15 seconds,
    // because a case that read the folder or the selection before the snapshot replay ended would
    // see the earlier state.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.startupDone() && window.snapshotRestored(), 15000);
}

ShellList *listOf(TMainform &window)
{
    // The view is looked up by object name on each call rather than kept, so every helper works on
    // whichever window it is given.
    return rvtest::child<ShellList>(&window, "ShellList");
}

ShellTree *treeOf(TMainform &window)
{
    return rvtest::child<ShellTree>(&window, "ShellTree");
}

// Waits until the list shows 'folder' completely.
bool listShows(TMainform &window, const QString &folder)
{
    ShellList *list = listOf(window);
    return QTest::qWaitFor([&] {
        // All three must hold at the same moment: the list can already name the new folder while
        // its rows are still loading. qWaitFor keeps processing events between checks and returns
        // false after 10 seconds.
        return window.currentFolder() == folder && list->folder() == folder && !list->listModel()->isLoading();
    }, 10000);
}

// Goes to 'folder' the way a user types a path in the path combo.
bool show(TMainform &window, const QString &folder)
{
    auto *combo = rvtest::child<QComboBox>(&window, "ShellCombo");
    // Setting the edit text and pressing Return takes the same path as typing, so a path the
    // window refuses makes listShows time out and return false.
    combo->setEditText(folder);
    QTest::keyClick(combo, Qt::Key_Return);
    return listShows(window, folder);
}

QList<int> selectedRows(TMainform &window)
{
    QList<int> rows;
    for (const QModelIndex &index : listOf(window)->selectionModel()->selectedRows())
        rows.append(index.row());
    // The rows are sorted so they can be compared with a literal list like {3, 12}, whatever order
    // the selection model reports them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void selectRows(TMainform &window, const QList<int> &rows)
{
    ShellList *list = listOf(window);
    // Clearing first drops rows left from an earlier step or from a restored snapshot. Each row is
    // then selected whole, and an empty list only clears.
    list->clearSelection();
    for (const int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The tree's node of 'path' once every branch on the way is read.
QModelIndex treeIndex(TMainform &window, const QString &path)
{
    QModelIndex index;
    // The model keys its nodes by native byte paths, so the QString is turned into bytes with
    // QFile::encodeName.
    const QByteArray native = QFile::encodeName(path);
    // The lookup is repeated on each poll because branches are read in the background: a node
    // exists only once every folder on the way to it has been read. After 10 seconds the path is
    // logged and an invalid index is returned.
    const bool found = QTest::qWaitFor([&] {
        index = treeOf(window)->treeModel()->indexForPath(native);
        return index.isValid();
    }, 10000);
    if (!found)
        qWarning("%s is not in the tree", qPrintable(path));
    return index;
}

bool isExpanded(TMainform &window, const QString &path)
{
    // Nothing is waited for here: a path not yet read into the tree counts as not expanded, just
    // as a collapsed one does.
    const QModelIndex index = treeOf(window)->treeModel()->indexForPath(QFile::encodeName(path));
    return index.isValid() && treeOf(window)->isExpanded(index);
}

// The expanded folders of the tree below 'root', as paths relative to it.
QStringList expandedBelow(TMainform &window, const QString &root)
{
    QStringList names;
    const FolderTreeModel *model = treeOf(window)->treeModel();
    // std::function lets the lambda call itself. The walk goes depth first from the invisible root
    // through every row already loaded, collapsed ones included.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QString path = model->path(index);
            // The prefix root plus a slash keeps out root itself and a sibling such as root2; the
            // rest is made relative, so root/a/x gives a/x.
            if (treeOf(window)->isExpanded(index) && path.startsWith(root + QLatin1Char('/')))
                names.append(path.mid(root.size() + 1));
            walk(index);
        }
    };
    walk({});
    // Sorting makes the result independent of the tree's row order.
    names.sort();
    return names;
}

bool actionEnabled(TMainform &window, const char *name)
{
    // This reads the state at the moment of the call; where the window updates it after an
    // event-loop turn, callers wrap the check in QTRY_VERIFY.
    return window.action(QLatin1String(name))->isEnabled();
}

void sendEnterLeave(QWidget *widget, QEvent::Type type)
{
    // sendEvent runs the widget's handler before it returns, so a case can check the stored widths
    // and the status text right after, with no event loop in between. (5, 5) is a point inside the
    // widget, given as local, scene and global positions; Leave needs no position.
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class tst_Snapshot : public QObject
{
    Q_OBJECT
private slots:
    // init runs before every test function and before every data row, so each case starts with the
    // groups deleted and language 5 stored.
    void init() { resetSettings(5); }

    void startMode_data();
    void startMode();
    void modeOneReopensTheFoldersStillThere();
    void modeOneRestoresTheTreeScroll();
    void modeTwoReselectsItemsAfterRestart();
    void selectedNameThatIsNoNumberIsSkipped();
    void scrollValuesStoredAtClose_data();
    void scrollValuesStoredAtClose();
    void backAndForwardAcrossThreeFolders();

    // These cases use the VELcolonnes group, which has one entry per list column, Col0 to Col3.
    void firstStartStoresTheDesignWidths();
    void storedWidthsAreGivenToTheColumns();
    void widenedColumnIsSavedBeyondFivePixels_data();
    void widenedColumnIsSavedBeyondFivePixels();

    // The tree commands are found by object name and triggered directly, not through a mouse
    // click.
    void treeMenuCommands();
    void collapseTheWholeTree();
    void shownFolderIsBold();
};

// ---------------------------------------------------------------------------------------------
// Start modes and the snapshot

void tst_Snapshot::startMode_data()
{
    QTest::addColumn<QVariant>("mode");          // invalid: none stored
    QTest::addColumn<bool>("withRunFolder");
    QTest::addColumn<QString>("expectedFolder"); // "home" for the home folder
    QTest::addColumn<QVariant>("storedMode");    // after the start
    // With modes 0 and -1 the window opens "/" even though a last folder is stored, and -1 is
    // stored back as 0.
    QTest::newRow("mode 0 with a last folder") << QVariant(0) << true << "/" << QVariant(0);
    QTest::newRow("mode -1 is mode 0") << QVariant(-1) << true << "/" << QVariant(0);
    // Mode 1 with no RunDossier also falls back to "/", and the stored mode becomes 0.
    QTest::newRow("mode 1 without a last folder") << QVariant(1) << false << "/" << QVariant(0);
    // With no mode stored, the home folder opens and no mode is written, even though a last folder
    // exists.
    QTest::newRow("no mode chosen yet") << QVariant() << true << "home" << QVariant();
    // Only this row reopens the last folder, and mode 1 stays stored.
    QTest::newRow("mode 1 with a last folder") << QVariant(1) << true << "last" << QVariant(1);
}

void tst_Snapshot::startMode()
{
    QFETCH(QVariant, mode);
    QFETCH(bool, withRunFolder);
    QFETCH(QString, expectedFolder);
    QFETCH(QVariant, storedMode);
    // The last folder exists for every row, so only the stored values decide whether it is opened.
    const QString last = makeFolder(QStringLiteral("last"), {QStringLiteral("x.txt")});
    // Writing only when the mode is valid leaves the no-mode row with no entry at all, which is a
    // different case from a stored 0.
    if (mode.isValid())
        writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), mode}});
    if (withRunFolder)
        writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RunDossier"), last}});

    TMainform window;
    start(window);
    // "home" and "last" are tokens that are turned into real paths here; any other text, such as
    // "/", is the folder itself.
    const QString expected = expectedFolder == QLatin1String("home") ? QDir::homePath()
                             : expectedFolder == QLatin1String("last") ? last
                                                                        : expectedFolder;
    QTRY_COMPARE(window.currentFolder(), expected);
    // For an invalid storedMode the entry must be absent: value() then gives an invalid QVariant,
    // which compares equal to it.
    QCOMPARE(values(QStringLiteral("Cliche")).value(QStringLiteral("RadioGroupCliche.ItemIndex")), storedMode);
    // The start folder is where the history begins.
    QVERIFY(!actionEnabled(window, "ActionDeplacePrecedent"));
}

void tst_Snapshot::modeOneReopensTheFoldersStillThere()
{
    // The last folder was on a volume that is gone: the tree stays on the system root and
    // reopens the stored folders that still exist.
    const QString root = makeFolder(QStringLiteral("reopen"), {QStringLiteral("a/"), QStringLiteral("a/x/"),
                                                               QStringLiteral("b/"), QStringLiteral("c/")});
    // RunDossier names a folder that does not exist, so mode 1 cannot reopen it and the window
    // stays on "/".
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), 1},
                                           {QStringLiteral("RunDossier"), QStringLiteral("/media/gone/stick")}});
    // Real folders are mixed with an entry that is not an absolute path, a folder that is missing
    // and a path padded with spaces; the expected result shows the padded b trimmed and used, and
    // the missing one skipped.
    writeValues(QStringLiteral("DossiersOuverts"), {{QStringLiteral("Poste de travail"), 1},
                                                    {root + QStringLiteral("/a"), 1},
                                                    {root + QStringLiteral("/gone"), 1},
                                                    {root + QStringLiteral("/a/x"), 1},
                                                    {QStringLiteral("  ") + root + QStringLiteral("/b  "), 1}});
    TMainform window;
    start(window);
    QCOMPARE(window.currentFolder(), QStringLiteral("/"));
    QCOMPARE(expandedBelow(window, root), (QStringList{"a", "a/x", "b"}));
    QVERIFY(isExpanded(window, root));   // a stored folder is made visible
}

void tst_Snapshot::modeOneRestoresTheTreeScroll()
{
    QStringList subfolders;
    // Sixty folders, d00 to d59, in a window 400 pixels high make the tree scroll to bring d30 to
    // the top.
    for (int i = 0; i < 60; ++i)
        subfolders.append(QStringLiteral("d%1/").arg(i, 2, 10, QLatin1Char('0')));
    const QString root = makeFolder(QStringLiteral("many"), subfolders);
    const auto topPath = [](TMainform &window) {
        ShellTree *tree = treeOf(window);
        // indexAt(5, 1) takes the row under the viewport's first pixel row, that is, the node
        // drawn at the top.
        return tree->treeModel()->path(tree->indexAt(QPoint(5, 1)));
    };
    QString top;
    {
        TMainform window;
        window.resize(800, 400);
        start(window);
        QVERIFY(show(window, root));
        ShellTree *tree = treeOf(window);
        const QModelIndex folder = treeIndex(window, root);
        tree->expand(folder);
        const QModelIndex middle = treeIndex(window, root + QStringLiteral("/d30"));
        // doItemsLayout lays out the freshly expanded children now, so scrollTo positions them on
        // the current layout.
        tree->doItemsLayout();
        tree->scrollTo(middle, QAbstractItemView::PositionAtTop);
        top = topPath(window);
        QCOMPARE(top, root + QStringLiteral("/d30"));
        QVERIFY(window.close());
    }
    // TopItem must exceed 30, since d00 to d29 and the nodes above root all lie above d30.
    QVERIFY(values(QStringLiteral("Cliche")).value(QStringLiteral("TopItem")).toInt() > 30);
    QVERIFY(values(QStringLiteral("DossiersOuverts")).contains(root));

    // Only the mode is written; the folder, the open folders and TopItem are what the first window
    // stored at close.
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), 1}});
    TMainform window;
    window.resize(800, 400);
    start(window);
    QCOMPARE(window.currentFolder(), root);
    QVERIFY(isExpanded(window, root));
    QCOMPARE(topPath(window), top);
}

void tst_Snapshot::modeTwoReselectsItemsAfterRestart()
{
    const QString folder = makeFolder(QStringLiteral("items"), numberedFiles(15) << QStringLiteral("sub/"));
    {
        TMainform window;
        start(window);
        QVERIFY(show(window, folder));
        // Rows 3 and 12 are two apart from each other and from the ends, so a restore that shifted
        // or dropped rows would not match.
        selectRows(window, {3, 12});
        QVERIFY(window.close());
    }
    QCOMPARE(values(QStringLiteral("Cliche")).value(QStringLiteral("RunDossier")), QVariant(folder));
    const QHash<QString, QVariant> stored = values(QStringLiteral("FilesSelected"));
    QCOMPARE(stored.size(), 2);
    // FilesSelected is keyed by row number, with the full path of the file as the value.
    QVERIFY(stored.value(QStringLiteral("3")).toString().startsWith(folder + QLatin1Char('/')));
    QVERIFY(stored.contains(QStringLiteral("12")));
    QVERIFY(values(QStringLiteral("DossiersOuverts")).size() >= 1);   // the first node's text at least

    // Mode 2 reopens the last folder and reselects the stored rows.
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), 2}});
    TMainform window;
    start(window);
    QVERIFY(listShows(window, folder));
    QCOMPARE(selectedRows(window), (QList<int>{3, 12}));
    // The restored folder is where the history begins, so Back stays disabled.
    QVERIFY(!actionEnabled(window, "ActionDeplacePrecedent"));
    QTRY_VERIFY(actionEnabled(window, "ActionRenommer"));   // the window weighs the restored selection
}

void tst_Snapshot::selectedNameThatIsNoNumberIsSkipped()
{
    const QString folder = makeFolder(QStringLiteral("stray"), numberedFiles(6));
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), 2},
                                           {QStringLiteral("RunDossier"), folder}});
    // "deux" is not a number and is skipped; 99 lies past the six rows f00 to f05 and selects
    // nothing, which leaves rows 1 and 4.
    writeValues(QStringLiteral("FilesSelected"), {{QStringLiteral("1"), folder + QStringLiteral("/f01.txt")},
                                                  {QStringLiteral("deux"), folder + QStringLiteral("/f02.txt")},
                                                  {QStringLiteral("4"), folder + QStringLiteral("/f04.txt")},
                                                  {QStringLiteral("99"), folder + QStringLiteral("/f99.txt")}});
    TMainform window;
    start(window);
    QVERIFY(listShows(window, folder));
    QCOMPARE(selectedRows(window), (QList<int>{1, 4}));
}

void tst_Snapshot::scrollValuesStoredAtClose_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("topItemKept");
    QTest::addColumn<QVariant>("topItemFile");
    // An invalid topItemFile means the entry must be absent after close: an empty list drops
    // TopItem too, two selected rows keep TopItem with no TopItemFile, and one selected row
    // scrolled to row 20 stores 20.
    QTest::newRow("empty list") << 0 << QList<int>{} << false << QVariant();
    QTest::newRow("two selected") << 100 << QList<int>{2, 5} << true << QVariant();
    QTest::newRow("one selected, scrolled") << 100 << QList<int>{30} << true << QVariant(20);
}

void tst_Snapshot::scrollValuesStoredAtClose()
{
    QFETCH(int, items);
    QFETCH(QList<int>, selected);
    QFETCH(bool, topItemKept);
    QFETCH(QVariant, topItemFile);
    const QString folder = makeFolder(QStringLiteral("scroll"), numberedFiles(items));
    // Earlier values are written so each row shows whether close overwrites, keeps or removes
    // them; the 7 survives in none of the rows.
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("TopItem"), 4}, {QStringLiteral("TopItemFile"), 7}});
    {
        TMainform window;
        window.resize(800, 400);
        start(window);
        QVERIFY(show(window, folder));
        selectRows(window, selected);
        // Only a list with more than 20 rows has a row 20 to scroll to the top.
        if (items > 20)
            listOf(window)->scrollTo(listOf(window)->model()->index(20, 0), QAbstractItemView::PositionAtTop);
        QVERIFY(window.close());
    }
    const QHash<QString, QVariant> cliche = values(QStringLiteral("Cliche"));
    QCOMPARE(cliche.contains(QStringLiteral("TopItem")), topItemKept);
    QCOMPARE(cliche.value(QStringLiteral("TopItemFile")), topItemFile);
    // One FilesSelected entry per selected row, none for an empty selection.
    QCOMPARE(values(QStringLiteral("FilesSelected")).size(), selected.size());

    // Only the scrolled row goes on to restart in mode 2.
    if (!topItemFile.isValid())
        return;
    // The list scrolls back there in mode 2.
    writeValues(QStringLiteral("Cliche"), {{QStringLiteral("RadioGroupCliche.ItemIndex"), 2}});
    TMainform window;
    window.resize(800, 400);
    start(window);
    QVERIFY(listShows(window, folder));
    // rowAt(0) is the row drawn at the top of the viewport, so the restored scroll puts row 20
    // there.
    QTRY_COMPARE(listOf(window)->rowAt(0), 20);
    QCOMPARE(selectedRows(window), QList<int>{30});
}

void tst_Snapshot::backAndForwardAcrossThreeFolders()
{
    const QString a = makeFolder(QStringLiteral("a"), {QStringLiteral("1.txt")});
    const QString b = makeFolder(QStringLiteral("b"), {QStringLiteral("1.txt"), QStringLiteral("2.txt")});
    const QString c = makeFolder(QStringLiteral("c"), {QStringLiteral("3.txt")});
    TMainform window;
    start(window);
    // Each show adds a step to the history: a, b, then c.
    QVERIFY(show(window, a));
    QVERIFY(show(window, b));
    QVERIFY(show(window, c));
    QVERIFY(actionEnabled(window, "ActionDeplacePrecedent"));
    QVERIFY(!actionEnabled(window, "ActionDeplaceSuivant"));

    window.action(QStringLiteral("ActionDeplacePrecedent"))->trigger();
    QVERIFY(listShows(window, b));
    window.action(QStringLiteral("ActionDeplacePrecedent"))->trigger();
    QVERIFY(listShows(window, a));
    // The Forward state is updated after the step, hence the wait.
    QTRY_VERIFY(actionEnabled(window, "ActionDeplaceSuivant"));
    window.action(QStringLiteral("ActionDeplaceSuivant"))->trigger();
    QVERIFY(listShows(window, b));
    // b is the only one of the three folders with two files, so the count shows the list reloaded
    // it rather than keeping c's rows.
    QCOMPARE(listOf(window)->itemCount(), 2);
    window.action(QStringLiteral("ActionDeplaceSuivant"))->trigger();
    QVERIFY(listShows(window, c));
    QTRY_VERIFY(!actionEnabled(window, "ActionDeplaceSuivant"));

    // A new folder taken after going back drops the forward steps.
    window.action(QStringLiteral("ActionDeplacePrecedent"))->trigger();
    QVERIFY(listShows(window, b));
    // Going to a folder after going back drops the forward step to c.
    QVERIFY(show(window, a));
    QTRY_VERIFY(!actionEnabled(window, "ActionDeplaceSuivant"));
    QVERIFY(actionEnabled(window, "ActionDeplacePrecedent"));
}

// ---------------------------------------------------------------------------------------------
// Column widths

void tst_Snapshot::firstStartStoresTheDesignWidths()
{
    TMainform window;
    start(window);
    // On a first start with nothing stored, the window writes all four column widths; the wait
    // lets that happen after start.
    QTRY_COMPARE(values(QStringLiteral("VELcolonnes")).size(), 4);
    const QHash<QString, QVariant> stored = values(QStringLiteral("VELcolonnes"));
    ShellList *list = listOf(window);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(stored.value(QStringLiteral("Col%1").arg(i)).toInt(), list->columnWidth(i));
    // Col0 holds 300, the width the first column starts with.
    QCOMPARE(stored.value(QStringLiteral("Col0")), QVariant(300));
}

void tst_Snapshot::storedWidthsAreGivenToTheColumns()
{
    // A width above 65535 keeps its low 16 bits; a column without a width keeps its own and
    // stores it.
    writeValues(QStringLiteral("VELcolonnes"), {{QStringLiteral("Col0"), 250}, {QStringLiteral("Col1"), 65536 + 90},
                                                {QStringLiteral("Col3"), 111}});
    TMainform window;
    start(window);
    ShellList *list = listOf(window);
    QTRY_COMPARE(list->columnWidth(0), 250);
    QCOMPARE(list->columnWidth(1), 90);
    QCOMPARE(list->columnWidth(3), 111);
    QCOMPARE(values(QStringLiteral("VELcolonnes")).value(QStringLiteral("Col2")), QVariant(list->columnWidth(2)));
}

void tst_Snapshot::widenedColumnIsSavedBeyondFivePixels_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("saved");
    // The limit is strict: 3 or 5 pixels either way are not saved, 6 are.
    QTest::newRow("3 pixels wider") << 3 << false;
    QTest::newRow("5 pixels narrower") << -5 << false;
    QTest::newRow("6 pixels wider") << 6 << true;
    QTest::newRow("6 pixels narrower") << -6 << true;
}

void tst_Snapshot::widenedColumnIsSavedBeyondFivePixels()
{
    QFETCH(int, change);
    QFETCH(bool, saved);
    // Language 0 overrides the 5 that init wrote, so the notice is the French text checked below.
    resetSettings(0);
    TMainform window;
    start(window);
    ShellList *list = listOf(window);
    // Waiting until the four widths are stored means 'before' is a stored value as well as the
    // column's width.
    QTRY_COMPARE(values(QStringLiteral("VELcolonnes")).size(), 4);
    const int before = list->columnWidth(1);
    list->setColumnWidth(1, before + change);
    // Setting the width alone saves nothing; entering the list compares the width with the stored
    // one, so 120 stored and 126 shown stores 126 and shows the notice, while 123 keeps 120.
    sendEnterLeave(list, QEvent::Enter);

    const QString notice = QStringLiteral("Largeurs des colonnes enregistrées");
    QCOMPARE(values(QStringLiteral("VELcolonnes")).value(QStringLiteral("Col1")).toInt(), saved ? before + change : before);
    QCOMPARE(window.menuStatusText(), saved ? notice : QString());
    // Leaving the list clears its own notice; when nothing was saved there was none, and the text
    // stays empty.
    sendEnterLeave(list, QEvent::Leave);
    QCOMPARE(window.menuStatusText(), QString());
    // Another notice is not the list's to clear.
    window.setMenuStatusText(QStringLiteral("Autre avis"));
    // Leaving again with another text shown leaves that text in place.
    sendEnterLeave(list, QEvent::Leave);
    QCOMPARE(window.menuStatusText(), QStringLiteral("Autre avis"));
}

// ---------------------------------------------------------------------------------------------
// Tree commands

void tst_Snapshot::treeMenuCommands()
{
    const QString root = makeFolder(QStringLiteral("tree"), {QStringLiteral("a/"), QStringLiteral("a/b/"),
                                                             QStringLiteral("a/b/c/"), QStringLiteral("d/"),
                                                             QStringLiteral("d/e/")});
    // A link to a folder is not entered by a whole-branch expansion.
    QVERIFY(::symlink("/", QFile::encodeName(root + QStringLiteral("/a/toroot")).constData()) == 0);
    TMainform window;
    start(window);
    QVERIFY(show(window, root));
    ShellTree *tree = treeOf(window);
    // The tree's current node follows the folder shown through the combo.
    QTRY_COMPARE(tree->currentIndex(), treeIndex(window, root));
    const auto run = [&](const char *name) {
        // Each command is found by object name in the tree's context menu and must be enabled for
        // the current node before it is triggered.
        QAction *item = rvtest::child<QMenu>(&window, "ShellTreePopupMenu")->findChild<QAction *>(QLatin1String(name));
        QVERIFY(item->isEnabled());
        item->trigger();
    };

    // ExpandKids opens root and its direct children, a and d, but not a/b or d/e.
    run("ExpandKids");
    QTRY_COMPARE(expandedBelow(window, root), (QStringList{"a", "d"}));
    QVERIFY(isExpanded(window, root));

    // ExpandFromHere opens every folder below root down to the deepest, but not the link.
    run("ExpandFromHere");
    QTRY_COMPARE(expandedBelow(window, root), (QStringList{"a", "a/b", "a/b/c", "d", "d/e"}));
    QVERIFY(!isExpanded(window, root + QStringLiteral("/a/toroot")));

    // Collapsing from a folder leaves the rest of the tree as it is.
    tree->setCurrentIndex(treeIndex(window, root + QStringLiteral("/a")));
    run("CollapseFromHere");
    QCOMPARE(expandedBelow(window, root), (QStringList{"d", "d/e"}));
    QVERIFY(isExpanded(window, root));
}

void tst_Snapshot::collapseTheWholeTree()
{
    const QString root = makeFolder(QStringLiteral("fold"), {QStringLiteral("a/"), QStringLiteral("a/b/")});
    TMainform window;
    start(window);
    // Showing a/b makes the tree open a on the way.
    QVERIFY(show(window, root + QStringLiteral("/a/b")));
    ShellTree *tree = treeOf(window);
    QTRY_VERIFY(isExpanded(window, root + QStringLiteral("/a")));
    rvtest::child<QAction>(&window, "mnuReplierArborescence")->trigger();
    QVERIFY(tree->model()->rowCount() > 0);
    // Every top-level row must be collapsed; a, deeper down, is checked on its own below.
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        QVERIFY(!tree->isExpanded(tree->model()->index(row, 0)));
    QVERIFY(!isExpanded(window, root + QStringLiteral("/a")));
    // The list stays on the tree's folder.
    QVERIFY(listShows(window, root + QStringLiteral("/a/b")));
}

void tst_Snapshot::shownFolderIsBold()
{
    // A long name makes the difference in width between bold and regular text large enough to
    // measure.
    const QString root = makeFolder(QStringLiteral("bold"), {QStringLiteral("un-dossier-assez-long/"),
                                                             QStringLiteral("autre/")});
    TMainform window;
    start(window);
    const QString folder = root + QStringLiteral("/un-dossier-assez-long");
    QVERIFY(show(window, folder));
    ShellTree *tree = treeOf(window);
    const QModelIndex index = treeIndex(window, folder);
    QTRY_COMPARE(tree->currentIndex(), index);
    // The width of the delegate's size hint for the node is the measure of bold: the same text
    // drawn bold is wider.
    const auto width = [&] {
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        return tree->itemDelegate()->sizeHint(option, index).width();
    };
    const int shown = width();
    QVERIFY(show(window, root + QStringLiteral("/autre")));
    // The current node must move to autre before the old node is measured again.
    QTRY_VERIFY(tree->currentIndex() != index);
    QVERIFY2(width() < shown, "the folder left behind is no longer drawn in bold");
}

RV_TEST_MAIN(tst_Snapshot)
#include "tst_snapshot.moc"
