// The file list and its model: order, raw names, rename, delete to the trash, refresh.
#include "DirReader.h"
#include "Fixture.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "TestEnv.h"
#include "Trash.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace rv::platform;

namespace {

// Collects the raw byte names of the model's rows in row order, to be compared with an expected
// order.
QByteArrayList names(const ShellListModel &model)
{
    QByteArrayList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.item(row).name);
    return list;
}

// Waits up to ten seconds for populated and returns false on a timeout, which the callers' QVERIFY
// turns into a failure. The spy is attached only after the caller has started the load, so these
// tests count on populated arriving later through the event loop.
bool waitPopulated(ShellListModel &model)
{
    QSignalSpy spy(&model, &ShellListModel::populated);
    return spy.wait(10000);
}

} // namespace

class tst_ShellList : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() before each test function and each data row. Every run therefore gets a
    // fresh, empty temporary folder, and fixtures from earlier rows cannot leak in. m_root holds
    // its path as native bytes.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_root = nativePath(m_dir->path());
    }

    void sorts_data()
    {
        // The expected names always begin with the two folders, whatever the column.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QByteArrayList>("expected");
        // Fixture: folders "B", "a"; files "f10.txt" (1 byte, newest), "f2.txt" (300 bytes,
        // oldest), "F1.png" (20 bytes).
        QTest::newRow("name ascending, numbers by value, case ignored")
            << int(ShellListModel::NameColumn) << int(Qt::AscendingOrder)
            << QByteArrayList{"a", "B", "F1.png", "f2.txt", "f10.txt"};
        // A descending sort reverses folders and files separately and keeps the folders in front.
        QTest::newRow("name descending, folders stay first")
            << int(ShellListModel::NameColumn) << int(Qt::DescendingOrder)
            << QByteArrayList{"B", "a", "f10.txt", "f2.txt", "F1.png"};
        // Files are ordered by byte count: f10.txt is 1, F1.png is 20 and f2.txt is 300.
        QTest::newRow("size") << int(ShellListModel::SizeColumn) << int(Qt::AscendingOrder)
                              << QByteArrayList{"a", "B", "f10.txt", "F1.png", "f2.txt"};
        // Files are grouped by extension, .png before .txt. Within .txt the name order still puts
        // f2 before f10.
        QTest::newRow("type groups extensions") << int(ShellListModel::TypeColumn) << int(Qt::AscendingOrder)
                                                << QByteArrayList{"a", "B", "F1.png", "f2.txt", "f10.txt"};
        // The files' set modification times rise from f2.txt through F1.png to f10.txt.
        QTest::newRow("modification") << int(ShellListModel::ModifiedColumn) << int(Qt::AscendingOrder)
                                      << QByteArrayList{"a", "B", "f2.txt", "F1.png", "f10.txt"};
    }
    void sorts()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QByteArrayList, expected);
        fixture::make(m_root, {"B/", "a/", "f10.txt:1", "f2.txt:300", "F1.png:20"});
        fixture::setMtime(joinPath(m_root, "f2.txt"), 1000000000);
        fixture::setMtime(joinPath(m_root, "F1.png"), 1100000000);
        fixture::setMtime(joinPath(m_root, "f10.txt"), 1200000000);
        fixture::setMtime(joinPath(m_root, "a"), 1300000000);
        fixture::setMtime(joinPath(m_root, "B"), 1250000000);
        // The folders have times too: B at 1250000000 is older than a at 1300000000. The
        // modification order of the folders is therefore B then a, which replaces the name order
        // given in the data row.
        if (column == ShellListModel::ModifiedColumn)
            expected = QByteArrayList{"B", "a", "f2.txt", "F1.png", "f10.txt"};

        // Sorted by the reader on its thread...
        ShellListModel model;
        // Here the sort order is set before the folder is given, so the reader delivers rows
        // already sorted.
        model.sort(column, Qt::SortOrder(order));
        model.setFolderNative(m_root);
        QVERIFY(waitPopulated(model));
        QCOMPARE(names(model), expected);
        // ...and by the model once loaded.
        ShellListModel other;
        other.setFolderNative(m_root);
        QVERIFY(waitPopulated(other));
        // Here the folder is loaded first and sorted afterwards, and the result must match the
        // reader's order.
        other.sort(column, Qt::SortOrder(order));
        QCOMPARE(names(other), expected);
    }

    void largeFolderArrivesFirstRowsThenAllSorted()
    {
        QByteArrayList entries;
        // 2000 one-byte files named n0 to n1999, enough for the model to announce first rows
        // before the whole folder is loaded.
        for (int i = 0; i < 2000; ++i)
            entries.append("n" + QByteArray::number(i) + ":1");
        fixture::make(m_root, entries);
        ShellListModel model;
        QSignalSpy first(&model, &ShellListModel::firstRowsReady);
        model.setFolderNative(m_root);
        QVERIFY(waitPopulated(model));
        // firstRowsReady must fire at least once before populated.
        QVERIFY(first.count() >= 1);
        QCOMPARE(model.rowCount(), 2000);
        // Rows come out as n0, n1, n2 … n1999. For example, n2 precedes n10 because digit runs
        // compare by value, which shows the final order is fully sorted.
        for (int row = 0; row < 2000; ++row)
            QCOMPARE(model.item(row).name, "n" + QByteArray::number(row));
    }

    void nonUtf8NameIsListedRenamedAndDeleted()
    {
        // These bytes are not valid UTF-8, so the name exists only as raw bytes.
        const QByteArray odd("caf\xe9-\xff.txt");
        fixture::make(m_root, {odd + ":123"});
        ShellList list;
        list.setShowErrorMessages(false);
        list.setFolderNative(m_root);
        QVERIFY(waitPopulated(*list.listModel()));
        ShellListModel &model = *list.listModel();
        QCOMPARE(model.rowCount(), 1);
        // The model keeps the exact bytes as the name. Only the displayed text replaces the
        // invalid bytes with U+FFFD.
        QCOMPARE(model.item(0).name, odd);
        QVERIFY(model.item(0).display.contains(QChar(0xFFFD)));
        QCOMPARE(model.data(model.index(0, 0), ShellListModel::SizeRole).toLongLong(), qint64(123));

        // Renamed by its real bytes to another name that is not UTF-8 either.
        const QByteArray renamed("r\xe9nomm\xe9");
        // renameRow takes the new raw bytes and returns an empty string on success. The file keeps
        // its 123 bytes under the new name.
        QCOMPARE(model.renameRow(0, renamed), QString());
        QVERIFY(!fixture::exists(joinPath(m_root, odd)));
        QCOMPARE(fixture::sizeOf(joinPath(m_root, renamed)), qint64(123));

        list.selectAll();
        const SelectionList selection = list.selectionList();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection[0].nativePath, joinPath(m_root, renamed));
        // Deleting sends the item to the trash, and the empty list returned here means no item
        // failed.
        QCOMPARE(list.deleteItems(selection, false), QStringList());
        QVERIFY(!fixture::exists(joinPath(m_root, renamed)));
        // The trash records the original path of the renamed file, bytes and all.
        const QList<TrashEntry> trashed = trashEntries({homeTrashFolder()});
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(trashed[0].originalPath, joinPath(m_root, renamed));
        // The home trash lies under XDG_DATA_HOME, the test environment's data folder, so the test
        // never touches a real trash.
        QVERIFY(homeTrashFolder().startsWith(qgetenv("XDG_DATA_HOME")));
        // Emptying the trash afterwards keeps later trash counts starting from zero.
        emptyTrash({homeTrashFolder()});
    }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("free name") << QStringLiteral("c.txt") << true;
        // Renaming onto an existing file or folder must fail instead of replacing it.
        QTest::newRow("existing file") << QStringLiteral("b.txt") << false;
        QTest::newRow("existing folder") << QStringLiteral("d") << false;
        // Names holding a slash, "..", or nothing at all are rejected, since each would leave the
        // folder or name no file.
        QTest::newRow("slash") << QStringLiteral("x/y") << false;
        QTest::newRow("dot-dot") << QStringLiteral("..") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void renameNeverReplaces()
    {
        QFETCH(QString, newName);
        QFETCH(bool, succeeds);
        fixture::make(m_root, {"a.txt:1", "b.txt:2", "d/"});
        ShellListModel model;
        model.setFolderNative(m_root);
        QVERIFY(waitPopulated(model));
        QSignalSpy failed(&model, &ShellListModel::renameFailed);
        const int row = model.rowOfName("a.txt");
        // setData accepts the edit at once and returns true. The rename itself runs in the
        // background, so the checks below poll with QTRY.
        QVERIFY(model.setData(model.index(row, 0), newName));   // done in the background
        if (succeeds)
            QTRY_COMPARE(model.item(row).name, newName.toUtf8());
        else
            QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.count(), succeeds ? 0 : 1);
        // b.txt keeps its 2 bytes and d still exists, so a failed attempt never overwrote either
        // of them.
        QCOMPARE(fixture::sizeOf(joinPath(m_root, "b.txt")), qint64(2));
        QVERIFY(fixture::exists(joinPath(m_root, "d")));
        QCOMPARE(fixture::exists(joinPath(m_root, "a.txt")), !succeeds);
        if (!succeeds)
            QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("a.txt")));
    }

    void refreshKeepsSelectionAndMergesChanges()
    {
        fixture::make(m_root, {"a:1", "b:1", "c:1"});
        ShellList list;
        list.setFolderNative(m_root);
        QVERIFY(waitPopulated(*list.listModel()));
        // Only c is selected before the folder changes on disk.
        list.selectRow(list.listModel()->rowOfName("c"));
        fixture::make(m_root, {"0-new:1"});
        // Between loads, a file is added and a is removed directly on disk, so the refresh must
        // notice both changes.
        QVERIFY(::unlink(joinPath(m_root, "a").constData()) == 0);
        list.refresh();
        QVERIFY(waitPopulated(*list.listModel()));
        // The refreshed list holds the new file and lacks a, in name order, and c is still the one
        // selected item.
        QCOMPARE(names(*list.listModel()), (QByteArrayList{"0-new", "b", "c"}));
        const SelectionList selection = list.selectionList();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection[0].nativePath, joinPath(m_root, "c"));
    }

    void selectionListIsInListOrderWithFolderFlags()
    {
        // "lnk->dir" makes lnk a link to the folder dir.
        fixture::make(m_root, {"z:1", "dir/", "m:1", "lnk->dir"});
        ShellList list;
        list.setFolderNative(m_root);
        QVERIFY(waitPopulated(*list.listModel()));
        // Select bottom-up; the list still comes in list order.
        for (const QByteArray &name : {QByteArray("z"), QByteArray("lnk"), QByteArray("dir")})
            list.selectionModel()->select(list.listModel()->index(list.listModel()->rowOfName(name), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The items were selected as z, lnk, dir, but the list returns them in row order. The
        // folders dir and lnk come first, then the file z.
        const SelectionList selection = list.selectionList();
        QCOMPARE(selection.size(), 3);
        QCOMPARE(selection[0].nativePath, joinPath(m_root, "dir"));
        QVERIFY(selection[0].isFolder);
        QCOMPARE(selection[1].nativePath, joinPath(m_root, "lnk"));
        QVERIFY(selection[1].isFolder);   // a link to a folder opens as one
        QCOMPARE(selection[2].nativePath, joinPath(m_root, "z"));
        QVERIFY(!selection[2].isFolder);
        // itemCount counts every row, including the unselected m.
        QCOMPARE(list.itemCount(), 4);
    }

    void refreshWaitsForTheEndOfANameEdit()
    {
        fixture::make(m_root, {"a:1"});
        ShellList list;
        list.show();
        list.setFolderNative(m_root);
        QVERIFY(waitPopulated(*list.listModel()));
        QSignalSpy started(&list, &ShellList::editingStarted);
        QSignalSpy finished(&list, &ShellList::editingFinished);
        list.setCurrentIndex(list.listModel()->index(0, 0));
        // Starts an inline name edit on the current row, which emits editingStarted once.
        list.renameCurrent();
        QCOMPARE(started.count(), 1);
        QVERIFY(list.isEditing());
        fixture::make(m_root, {"b:1"});
        list.refresh();
        // The wait gives a refresh time to run. The single row proves the refresh was held back
        // while the editor was open.
        QTest::qWait(200);
        QCOMPARE(list.listModel()->rowCount(), 1);   // not refreshed under the editor
        auto *editor = list.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the edit, and editingFinished follows through a queued call, so it is
        // polled.
        QTRY_COMPARE(finished.count(), 1);   // the delegate commits on a queued call
        QTRY_VERIFY(fixture::exists(joinPath(m_root, "renamed")));   // renamed in the background
        // The refresh held back during the edit runs now.
        QTRY_COMPARE(names(*list.listModel()), (QByteArrayList{"b", "renamed"}));
    }

    void trashFoldersAreNotListed()
    {
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        fixture::make(m_root, {"keep:1"});
        // Trashing a file makes sure the home trash folder exists under XDG_DATA_HOME before that
        // folder is listed.
        QCOMPARE(moveToTrashNative(joinPath(m_root, "keep")), QString());
        ShellListModel model;
        model.setFolderNative(data);
        QVERIFY(waitPopulated(model));
        // A row of -1 means no row called "Trash" appears, although the folder exists there.
        QCOMPARE(model.rowOfName("Trash"), -1);
        emptyTrash({homeTrashFolder()});
    }

    void unreadableFolderReportsAndEmpties()
    {
        ShellListModel model;
        QSignalSpy failed(&model, &ShellListModel::loadFailed);
        // The folder named "missing" was never created.
        model.setFolderNative(joinPath(m_root, "missing"));
        // populated still arrives after a failed load, so callers waiting for it do not hang.
        QVERIFY(waitPopulated(model));
        QCOMPARE(failed.count(), 1);
        // loadFailed fires once, its message names the folder, and the model is left empty.
        QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("missing")));
        QCOMPARE(model.rowCount(), 0);
    }

    // The size line of the properties window: the bytes word agrees with the count.
    void propertiesSizeLine_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("line");
        // The singular word is used for both 0 and 1 bytes, and again inside the parentheses.
        QTest::newRow("empty file") << QByteArray("e:0") << QStringLiteral("0 octet (0 octet)");
        QTest::newRow("one byte") << QByteArray("one:1") << QStringLiteral("1 octet (1 octet)");
        // 1536 / 1024 = 1.50, written "1,50 Ko", followed by the exact count with digit grouping,
        // "1.536 octets".
        QTest::newRow("kilobytes") << QByteArray("k:1536") << QStringLiteral("1,50 Ko (1.536 octets)");
    }
    void propertiesSizeLine()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, line);
        LanguageFile language;
        // Supplies only the size words the line needs, under the section the code reads them from.
        language.parse("[FenetrePrincipale]\nSTR_FILE_SIZE_IN_BT=octets\nSTR_FILE_SIZE_IN_BYTE=octet\n"
                       "STR_FILE_SIZE_IN_KB=Ko\n");
        // The current locale is saved so it can be restored after the check, and the French locale
        // is set for the decimal and grouping marks.
        const QLocale before = AppFormatSettings().locale;
        setAppLocale(QLocale(QLocale::French));
        setAppLanguageFile(&language);
        fixture::make(m_root, {entry});
        QString shown;
        {
            // The list and its properties dialog live only in this block. They are destroyed
            // before the language file is detached and before `language` goes out of scope.
            ShellList list;
            list.setFolderNative(m_root);
            QVERIFY(waitPopulated(*list.listModel()));
            list.showProperties(0);
            auto *dialog = list.findChild<QDialog *>(QStringLiteral("FormProprietes"));
            QVERIFY(dialog);
            auto *form = qobject_cast<QFormLayout *>(dialog->layout());
            for (int row = 0; form && row < form->rowCount(); ++row) {
                // A form row may have no label or field widget, so each item is checked before
                // widget() is called.
                auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole) ? form->itemAt(row, QFormLayout::LabelRole)->widget() : nullptr);
                auto *value = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::FieldRole) ? form->itemAt(row, QFormLayout::FieldRole)->widget() : nullptr);
                // The size row is found by its label starting with "Taille", and its value text is
                // what the test compares.
                if (label && value && label->text().startsWith(QStringLiteral("Taille")))
                    shown = value->text();
            }
        }
        setAppLanguageFile(nullptr);
        setAppLocale(before);
        QCOMPARE(shown, line);
    }

private:
    // Owns the per-test temporary folder. Replacing it in init() deletes the previous folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Native byte path of the temporary folder, the root of every fixture.
    QByteArray m_root;
};

RV_TEST_MAIN(tst_ShellList)
#include "tst_shelllist.moc"
