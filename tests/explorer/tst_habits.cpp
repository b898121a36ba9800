// The main window as a user of other file managers drives it: the everyday keys, the "up"
// button, the shortcut menus of the list, what the window says when a place cannot be shown,
// and the faults such a user met (a click in a multi-selection, a folder renamed in the tree,
// the chart page left, a window off the screen).
#include "Fixture.h"
#include "FolderTreeModel.h"
#include "InstanceSlot.h"
#include "Mainform.h"
#include "MainformSettings.h"
#include "SettingsKey.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "ShredCommands.h"
#include "TestEnv.h"
#include "WindowPlace.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Called from init before each test, so stored window and preference values, such as the
// hidden-items switch or the window place, never carry over from one test to the next.
void resetSettings()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const QString &name : {QStringLiteral("Mainform"), QStringLiteral("Preferences")}) {
        if (key.keyExists(name))
            key.deleteKey(name);
    }
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), 5);   // no language file: the design texts
}

// The window, shown and started, with its views at hand.
struct Window
{
    TMainform form;
    // The three view pointers stay null until start finds them by object name.
    ShellList *list = nullptr;
    ShellTree *tree = nullptr;
    QComboBox *combo = nullptr;

    bool start()
    {
        form.show();
        form.activateWindow();
        // Waits for activation, then up to 10 s for startupDone; if either wait fails, the lookups
        // never run and the caller's QVERIFY fails.
        if (!QTest::qWaitForWindowActive(&form) || !QTest::qWaitFor([this] { return form.startupDone(); }, 10000))
            return false;
        list = form.findChild<ShellList *>(QStringLiteral("ShellList"));
        tree = form.findChild<ShellTree *>(QStringLiteral("ShellTree"));
        combo = form.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
        list->setShowErrorMessages(false);
        // All three views must be found; the tests use these pointers without checking them again.
        return list && tree && combo;
    }
    // Goes to 'folder' through the path box and waits until the list holds 'rows' items.
    bool show(const QString &folder, int rows)
    {
        // Typing into the editable combo and pressing Return is the path a user takes; waitFor
        // then confirms the move.
        combo->setEditText(folder);
        QTest::keyClick(combo, Qt::Key_Return);
        return waitFor(folder, rows);
    }
    bool waitFor(const QString &folder, int rows)
    {
        return QTest::qWaitFor([&] {
            // All four must hold together: the window and the list agree on the folder, loading
            // has ended and the row count matches. Checking the folder alone would pass before the
            // new rows arrive.
            return form.currentFolder() == folder && list->folder() == folder && !list->listModel()->isLoading()
                   && list->model()->rowCount() == rows;
        }, 5000);
    }
    int rowOf(const QString &name) const
    {
        // The list model finds rows by name bytes, so the QString is converted to UTF-8 first.
        return list->listModel()->rowOfName(name.toUtf8());
    }
    QStringList names() const
    {
        QStringList all;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            all << list->model()->index(row, 0).data().toString();
        // Sorted, so the comparisons do not depend on the list's own sort order.
        all.sort();
        return all;
    }
    QStringList selectedNames() const
    {
        QStringList names;
        // selectedRows reports column 0 of each fully selected row, which holds the name.
        for (const QModelIndex &index : list->selectionModel()->selectedRows())
            names << index.data().toString();
        names.sort();
        return names;
    }
    void select(const QStringList &names)
    {
        // Clearing first makes the names replace the selection. Each name becomes a whole selected
        // row, and the current index is not moved.
        list->clearSelection();
        for (const QString &name : names)
            list->selectionModel()->select(list->model()->index(rowOf(name), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QPoint centreOf(const QString &name) const
    {
        // Centre of the name cell in viewport coordinates, as mouseClick and withContextMenu
        // expect.
        return list->visualRect(list->model()->index(rowOf(name), 0)).center();
    }
};

// Opens the list's shortcut menu at 'at' (viewport coordinates); 'use' gets the menu while it
// is open, may trigger an entry, and the menu closes after it.
void withContextMenu(ShellList *list, const QPoint &at, const std::function<void(QMenu *)> &use)
{
    bool seen = false;
    // The zero timer fires inside the menu's own event loop, once the menu is the active popup.
    // sendEvent below is synchronous, so 'seen' and 'use' are still alive on the stack when the
    // timer runs.
    QTimer::singleShot(0, list, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        use(menu);
        // Closing ends the menu's loop, so sendEvent returns; an entry triggered by 'use' has
        // already run by then.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    // Fails when no popup was active when the timer fired.
    QVERIFY(seen);
}

QStringList entryNames(const QMenu *menu)
{
    QStringList names;
    // Separators become "-" and other entries their object names, so an expected list fixes both
    // the order and the grouping without depending on the displayed texts.
    for (const QAction *entry : menu->actions())
        names << (entry->isSeparator() ? QStringLiteral("-") : entry->objectName());
    return names;
}

QAction *entry(const QMenu *menu, const QString &name)
{
    // Returns nullptr when no entry has that name; the tests use the result without checking it.
    for (QAction *item : menu->actions())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

} // namespace

// Each test builds its own trees under m_dir and its own Window; init and cleanup run around every
// test function and every data row.
class tst_Habits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void navigationKeys_data();
    void navigationKeys();
    void pathKeySelectsTheText();
    void clipboardKeysOnListAndTree_data();
    void clipboardKeysOnListAndTree();
    void refreshKeyAndHiddenItems();
    void shiftDeleteAsksTheShredder();
    void keysLeaveTextEditingAlone();

    void itemMenuOffersTheItemCommands();
    void areaMenuOffersTheFolderCommands();
    void pasteIntoAFolderOfTheList();

    void typedPathsSayWhatHappened_data();
    void typedPathsSayWhatHappened();
    void typedFileOpensItsFolderSelected();
    void folderThatCannotBeReadSaysSo();
    void folderDeeperThanThePathLimitOpens();
    void missingProgramsAreNamed();

    void clickInAMultiSelectionPicksTheItem();
    void folderRenamedInTheTreeShowsItsNewName();
    void chartPageLeftCountsAgain();
    void framePlacedInsideTheScreen_data();
    void framePlacedInsideTheScreen();
    void storedPlaceOffTheScreenComesBack();
    void instancesTakeTheirOwnSlots();

private:
    QString folder(const QByteArrayList &entries);
    // Made again by init for each test; cleanup deletes it together with every tree made in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Never reset, so folder names keep counting across the whole run; each one is still made in a
    // fresh m_dir.
    int m_folders = 0;
};

void tst_Habits::init()
{
    resetSettings();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Habits::cleanup()
{
    // A static flag of TMainform outlives each window, so it is cleared before the next test.
    TMainform::ListBusy = false;
    m_dir.reset();
}

// A new folder of the test's own, filled with 'entries' (see fixture::make).
QString tst_Habits::folder(const QByteArrayList &entries)
{
    // The counter gives each call a new name: the third call in the run gives <m_dir>/f3.
    const QString path = m_dir->filePath(QStringLiteral("f%1").arg(++m_folders));
    QDir().mkpath(path);
    // encodeName turns the path into the local bytes that the raw calls of fixture::make expect.
    fixture::make(QFile::encodeName(path), entries);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Keys

void tst_Habits::navigationKeys_data()
{
    // From the folder "b" reached through "a": where each key leads.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");   // "parent", "a" (back) or "b" (forward, after a back)
    // 'how' names the gesture as navigationKeys reads it: "Backspace" followed by the view,
    // "button" for the up button, and any other text is a key sequence.
    QTest::newRow("Backspace in the list") << "Backspace list" << "parent";
    QTest::newRow("Backspace in the tree") << "Backspace tree" << "parent";
    QTest::newRow("Alt+Up") << "Alt+Up" << "parent";
    QTest::newRow("up button") << "button" << "parent";
    QTest::newRow("Alt+Left") << "Alt+Left" << "a";
    QTest::newRow("Alt+Right") << "Alt+Right" << "b";
}

void tst_Habits::navigationKeys()
{
    QFETCH(QString, how);
    QFETCH(QString, expected);
    // a holds 1 item and b holds 3 (sub, y and z), which are the row counts passed to show below.
    const QString root = folder({"a/", "a/x:1", "b/", "b/sub/", "b/y:1", "b/z:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root + QStringLiteral("/a"), 1));
    QVERIFY(w.show(root + QStringLiteral("/b"), 3));
    // Going forward needs a step back first: after it the window is on a, and Alt+Right should
    // lead back to b.
    if (how == QLatin1String("Alt+Right")) {
        w.form.action(QStringLiteral("ActionDeplacePrecedent"))->trigger();
        QVERIFY(w.waitFor(root + QStringLiteral("/a"), 1));
    }
    if (how.startsWith(QLatin1String("Backspace"))) {
        // The cast gives both branches of the conditional the same pointer type.
        QWidget *view = how.endsWith(QLatin1String("tree")) ? static_cast<QWidget *>(w.tree) : w.list;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backspace);
    } else if (how == QLatin1String("button")) {
        w.form.findChild<QToolButton *>(QStringLiteral("ButtonParent"))->click();
    } else {
        // The Alt shortcuts are sent to the window itself rather than to a view.
        QTest::keySequence(&w.form, QKeySequence(how));
    }
    // For example, "a" gives root + "/a", and "parent" gives root itself, the folder above b.
    const QString target = expected == QLatin1String("parent") ? root : root + QLatin1Char('/') + expected;
    QTRY_COMPARE(w.form.currentFolder(), target);
    // The list must follow as well as the window's own current folder.
    QTRY_COMPARE(w.list->folder(), target);
}

void tst_Habits::pathKeySelectsTheText()
{
    const QString root = folder({"f:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 1));
    w.list->setFocus();
    // The focus is in the list, so the key must move it to the path box.
    QTest::keySequence(&w.form, QKeySequence(QStringLiteral("Ctrl+L")));
    QTRY_VERIFY(w.combo->lineEdit()->hasFocus());
    // The whole path is selected, so typing replaces it.
    QCOMPARE(w.combo->lineEdit()->selectedText(), root);
}

void tst_Habits::clipboardKeysOnListAndTree_data()
{
    QTest::addColumn<bool>("fromTree");
    QTest::addColumn<bool>("cut");
    QTest::newRow("Ctrl+C in the list") << false << false;
    QTest::newRow("Ctrl+X in the list") << false << true;
    QTest::newRow("Ctrl+C in the tree") << true << false;
    QTest::newRow("Ctrl+X in the tree") << true << true;
}

void tst_Habits::clipboardKeysOnListAndTree()
{
    QFETCH(bool, fromTree);
    QFETCH(bool, cut);
    // In the list the file "doc" goes; in the tree, the shown folder "src" itself.
    const QString root = folder({"src/", "src/doc:5", "dst/"});
    const QString source = root + QStringLiteral("/src");
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(source, 1));
    QWidget *view = fromTree ? static_cast<QWidget *>(w.tree) : w.list;
    if (fromTree) {
        // The tree follows the list's folder after a delay, so the test waits until its selection
        // is source; only then do Ctrl+C and Ctrl+X take that folder.
        QTRY_COMPARE(w.tree->selectedPath(), QFile::encodeName(source));
    } else {
        w.select({QStringLiteral("doc")});
    }
    view->setFocus();
    QTest::keyClick(view, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    // Paste being enabled shows that the copy or cut was recorded.
    QTRY_VERIFY(w.form.action(QStringLiteral("ActionColler"))->isEnabled());

    // dst is empty, hence 0 rows.
    QVERIFY(w.show(root + QStringLiteral("/dst"), 0));
    view->setFocus();
    // Ctrl+V goes to the same view that copied or cut.
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // From the tree the folder src goes with its content, so doc lands in dst/src.
    const QString moved = fromTree ? QStringLiteral("/dst/src/doc") : QStringLiteral("/dst/doc");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + moved), 10000);
    // Paste is expected to turn off after the paste, for a copy as well as for a cut.
    QTRY_VERIFY(!w.form.action(QStringLiteral("ActionColler"))->isEnabled());
    // A cut removes the original; a copy leaves it.
    QCOMPARE(QFile::exists(source + QStringLiteral("/doc")), !cut);
}

void tst_Habits::refreshKeyAndHiddenItems()
{
    const QString root = folder({".secret:1", "plain:1"});
    {
        Window w;
        QVERIFY(w.start());
        QVERIFY(w.show(root, 2));   // hidden items are shown by default

        // The spy proves that F5 reaches the refresh action exactly once.
        QSignalSpy refreshed(w.form.action(QStringLiteral("ActionActualiser")), &QAction::triggered);
        QTest::keyClick(&w.form, Qt::Key_F5);
        QCOMPARE(refreshed.count(), 1);

        // Ctrl+H hides the hidden items and stores the choice, read back below through
        // loadShowHidden.
        QTest::keySequence(&w.form, QKeySequence(QStringLiteral("Ctrl+H")));
        QTRY_COMPARE(w.names(), QStringList{QStringLiteral("plain")});
        QCOMPARE(MainformSettings::loadShowHidden(), std::optional<bool>(false));
    }
    {
        // The switch is stored: the next window starts with hidden items off, and the key
        // shows them again.
        Window w;
        QVERIFY(w.start());
        // 1 row, because .secret is hidden from the start.
        QVERIFY(w.show(root, 1));
        QVERIFY(!w.form.action(QStringLiteral("ActionElementsCaches"))->isChecked());
        QTest::keySequence(&w.form, QKeySequence(QStringLiteral("Ctrl+H")));
        QTRY_COMPARE(w.names(), (QStringList{QStringLiteral(".secret"), QStringLiteral("plain")}));
    }
}

void tst_Habits::shiftDeleteAsksTheShredder()
{
    const QString root = folder({"secret:3"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 1));
    w.select({QStringLiteral("secret")});
    QStringList asked;
    // The dialog hooks are shared by the whole program; the saved copy is put back right after the
    // key press, so later tests get the real dialogs.
    const ShredDialogs saved = shredDialogs();
    // The replacement records each question and answers No, so nothing is shredded.
    shredDialogs().askYesNo = [&](QWidget *, const QString &text) { asked << text; return false; };
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Delete, Qt::ShiftModifier);
    shredDialogs() = saved;
    // Exactly one question is asked, and it names the file.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains(QStringLiteral("secret")));
    QVERIFY(QFile::exists(root + QStringLiteral("/secret")));   // answered No
}

void tst_Habits::keysLeaveTextEditingAlone()
{
    // Backspace and Ctrl+C in the path box edit its text; they neither climb nor copy items.
    const QString root = folder({"f:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 1));
    w.select({QStringLiteral("f")});
    w.combo->lineEdit()->setFocus();
    // end(false) moves the cursor to the end without selecting, so Backspace removes only the last
    // character.
    w.combo->lineEdit()->end(false);
    QTest::keyClick(w.combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(w.combo->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    // One character is gone; Ctrl+C copied text from the box, not items.
    QCOMPARE(w.combo->currentText(), root.chopped(1));
    QTest::qWait(200);   // nothing is expected: give a wrong navigation the time to show
    QCOMPARE(w.form.currentFolder(), root);
    // Paste stays off because no item was copied.
    QVERIFY(!w.form.action(QStringLiteral("ActionColler"))->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Shortcut menus

void tst_Habits::itemMenuOffersTheItemCommands()
{
    const QString root = folder({"dir/", "a.txt:1", "b.txt:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 3));
    w.select({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // Copy being enabled shows that the window has taken in the selection before the menu opens.
    QTRY_VERIFY(w.form.action(QStringLiteral("ActionCopier"))->isEnabled());
    // On an item of the selection: the selection stays, and the commands for several items
    // are on, the ones for one item off.
    withContextMenu(w.list, w.centreOf(QStringLiteral("b.txt")), [&](QMenu *menu) {
        QCOMPARE(entryNames(menu),
                 (QStringList{"MenuOuvrir", "MenuOuvrirAvec", "-", "MenuActionCouper", "MenuActionCopier",
                              "MenuActionColler", "-", "MenuRenommer", "MenuActionSupprimer", "MenuActionShredder",
                              "-", "MenuProprietes"}));
        // Open is off when several items are selected.
        QVERIFY(!entry(menu, "MenuOuvrir")->isEnabled());
        QVERIFY(entry(menu, "MenuActionCopier")->isEnabled());
        QVERIFY(entry(menu, "MenuRenommer")->isEnabled());   // the rename tool for several
        // Paste is off because nothing has been copied yet.
        QVERIFY(!entry(menu, "MenuActionColler")->isEnabled());
    });
    // Opening the menu on b.txt kept both selected items.
    QCOMPARE(w.selectedNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // On an item outside the selection: that item alone; Copy from the menu records it.
    withContextMenu(w.list, w.centreOf(QStringLiteral("dir")), [&](QMenu *menu) {
        // Open is on for the single folder, while Open with is off.
        QVERIFY(entry(menu, "MenuOuvrir")->isEnabled());
        QVERIFY(!entry(menu, "MenuOuvrirAvec")->isEnabled());   // a folder
        entry(menu, "MenuActionCopier")->trigger();
    });
    // The right-click replaced the two-item selection with dir alone.
    QCOMPARE(w.selectedNames(), QStringList{QStringLiteral("dir")});
    // Paste turns on, so the menu's Copy recorded dir.
    QVERIFY(w.form.action(QStringLiteral("ActionColler"))->isEnabled());
}

void tst_Habits::areaMenuOffersTheFolderCommands()
{
    const QString root = folder({".hidden:1", "a:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 2));
    w.select({QStringLiteral("a")});
    // Near the bottom-left of the viewport, where the two rows leave empty space, so the menu is
    // the one for the folder area.
    const QPoint below(10, w.list->viewport()->height() - 5);
    withContextMenu(w.list, below, [&](QMenu *menu) {
        QCOMPARE(entryNames(menu), (QStringList{"MenuActionColler", "-", "MenuActionNouveauDossier",
                                                "MenuActionNouveauFichier", "-", "MenuActionActualiser",
                                                "ActionElementsCaches"}));
        // The built-in French text, since resetSettings chose no language file.
        QCOMPARE(entry(menu, "MenuActionNouveauDossier")->text(), QStringLiteral("Nouveau dossier"));
        QVERIFY(!entry(menu, "MenuActionColler")->isEnabled());
        // Triggering it from the menu hides the hidden items, as Ctrl+H does.
        entry(menu, "ActionElementsCaches")->trigger();
    });
    // Opening the menu on the empty area cleared the selection.
    QVERIFY(w.selectedNames().isEmpty());
    // .hidden leaves the list and only a remains.
    QTRY_COMPARE(w.names(), QStringList{QStringLiteral("a")});
}

void tst_Habits::pasteIntoAFolderOfTheList()
{
    const QString root = folder({"doc:4", "into/"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 2));
    w.select({QStringLiteral("doc")});
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(w.form.action(QStringLiteral("ActionColler"))->isEnabled());
    // Opened on the folder into, the menu pastes into that folder rather than into the shown one;
    // on failure the message lists what was selected.
    withContextMenu(w.list, w.centreOf(QStringLiteral("into")), [&](QMenu *menu) {
        QAction *paste = entry(menu, "MenuActionColler");
        QVERIFY2(paste->isEnabled(), qPrintable(w.selectedNames().join(',')));
        paste->trigger();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + QStringLiteral("/into/doc")), 10000);
    QTRY_VERIFY(!w.form.action(QStringLiteral("ActionColler"))->isEnabled());
    // The window stays on its folder; a copy leaves the original.
    QCOMPARE(w.form.currentFolder(), root);
    // Ctrl+C copied, so the original file stays.
    QVERIFY(QFile::exists(root + QStringLiteral("/doc")));
}

// ---------------------------------------------------------------------------------------------
// Saying what happened

void tst_Habits::typedPathsSayWhatHappened_data()
{
    QTest::addColumn<QString>("typed");   // "@" stands for the test's folder
    QTest::addColumn<QString>("said");
    // "said" is the text the refusal label must contain for each kind of typed path.
    QTest::newRow("missing") << "@/nothing" << "introuvable";
    QTest::newRow("through a file") << "@/f/below" << "ce n'est pas un dossier";
    QTest::newRow("not absolute") << "relative/path" << "n'est pas un chemin complet";
}

void tst_Habits::typedPathsSayWhatHappened()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    const QString root = folder({"f:1"});
    // For example, "@/f/below" becomes <root>/f/below, a path that goes through the file f.
    typed.replace(QLatin1Char('@'), root);
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 1));
    auto *label = w.form.findChild<QLabel *>(QStringLiteral("LabelCheminRefuse"));
    // The label exists but stays hidden until a typed path is refused.
    QVERIFY(label && !label->isVisible());
    w.combo->setEditText(typed);
    QTest::keyClick(w.combo, Qt::Key_Return);
    QTRY_VERIFY(label->isVisible());
    QVERIFY2(label->text().contains(said), qPrintable(label->text()));
    // The tooltip holds both the typed text and the reason.
    QVERIFY(label->toolTip().contains(typed) && label->toolTip().contains(said));
    QCOMPARE(w.combo->currentText(), typed);   // kept for correction
    // The window stays on the folder it was showing.
    QCOMPARE(w.form.currentFolder(), root);
    // Correcting the text takes the message away.
    QTest::keyClick(w.combo->lineEdit(), Qt::Key_Backspace);
    // Any edit of the text hides the label at once, with no wait.
    QVERIFY(!label->isVisible());
}

void tst_Habits::typedFileOpensItsFolderSelected()
{
    const QString root = folder({"sub/", "sub/one:1", "sub/two:1", "sub/three:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 1));
    // A path that ends at a file, not at a folder.
    w.combo->setEditText(root + QStringLiteral("/sub/two"));
    QTest::keyClick(w.combo, Qt::Key_Return);
    // The window opens the file's folder, sub, with its 3 files.
    QVERIFY(w.waitFor(root + QStringLiteral("/sub"), 3));
    QTRY_COMPARE(w.selectedNames(), QStringList{QStringLiteral("two")});
    // The path box shows the folder, not the typed file.
    QCOMPARE(w.combo->currentText(), root + QStringLiteral("/sub"));
}

void tst_Habits::folderThatCannotBeReadSaysSo()
{
    const QString root = folder({"gone/", "gone/x:1"});
    const QString gone = root + QStringLiteral("/gone");
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(gone, 1));
    QVERIFY(w.list->notice().isEmpty());
    // Removed without the window knowing; the refresh then finds the folder missing.
    QVERIFY(QDir(gone).removeRecursively());
    w.form.action(QStringLiteral("ActionActualiser"))->trigger();
    QTRY_VERIFY(!w.list->notice().isEmpty());
    QVERIFY2(w.list->notice().contains(gone) && w.list->notice().contains(QStringLiteral("introuvable")),
             qPrintable(w.list->notice()));
    // The list is emptied rather than keeping the removed folder's rows.
    QCOMPARE(w.list->model()->rowCount(), 0);
    // Showing a folder that can be read takes the notice away.
    QVERIFY(w.show(root, 0));
    QVERIFY(w.list->notice().isEmpty());
}

void tst_Habits::folderDeeperThanThePathLimitOpens()
{
    // 24 levels of 200-byte names: over 4,800 bytes of path, beyond PATH_MAX.
    const QByteArray name(200, 'd');
    // folder({}) makes an empty folder to start the chain from.
    QByteArray path = QFile::encodeName(folder({}));
    // Each level is made and entered through the descriptor of the level above (mkdirat, openat),
    // so no call is given more than one name; 'path' only keeps the full text for the window.
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int level = 0; level < 24; ++level) {
        QVERIFY(::mkdirat(fd, name.constData(), 0755) == 0);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        // The parent descriptor is closed before the new one is checked, so a failed openat leaks
        // nothing from the level above.
        fd = next;
        QVERIFY(fd >= 0);
        path += '/' + name;
    }
    const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(fd);
    // 24 levels of "/" plus 200 bytes add 4,824 bytes to the root path.
    QVERIFY(path.size() > PATH_MAX);

    Window w;
    QVERIFY(w.start());
    // decodeName turns the long byte path back into the QString the path box takes.
    QVERIFY(w.show(QFile::decodeName(path), 1));
    QCOMPARE(w.names(), QStringList{QStringLiteral("deep.txt")});
    QVERIFY(w.list->notice().isEmpty());
}

void tst_Habits::missingProgramsAreNamed()
{
    // No program can be found: an empty search path, no data folders with applications.
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // Both point at the test folder, which holds no programs and no application entries at this
    // point.
    qputenv("PATH", m_dir->path().toUtf8());
    qputenv("XDG_DATA_DIRS", m_dir->path().toUtf8());
    // With TERMINAL unset, the environment gives no terminal name either.
    qunsetenv("TERMINAL");
    Window w;
    QVERIFY(w.start());
    QStringList messages;
    // Called before each trigger: the zero timer runs inside the modal box's loop, records its
    // text and accepts it. The test counts on trigger returning only after the box has closed.
    const auto answer = [&] {
        QTimer::singleShot(0, &w.form, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            messages << box->text();
            box->accept();
        });
    };
    answer();
    w.form.action(QStringLiteral("ActionDOS"))->trigger();
    answer();
    w.form.action(QStringLiteral("ActionNotepad"))->trigger();
    // Restored before the checks, so a failed comparison does not leave the tests that follow with
    // the test folder as their search path.
    qputenv("PATH", path);
    qputenv("XDG_DATA_DIRS", dataDirs);
    // One message per command: the terminal and the text editor.
    QCOMPARE(messages.size(), 2);
    // The terminal message names both programs it looked for; the editor message names the
    // text/plain type.
    QVERIFY2(messages[0].contains(QStringLiteral("x-terminal-emulator")) && messages[0].contains(QStringLiteral("xterm")),
             qPrintable(messages[0]));
    QVERIFY2(messages[1].contains(QStringLiteral("text/plain")), qPrintable(messages[1]));
}

// ---------------------------------------------------------------------------------------------
// Faults seen

void tst_Habits::clickInAMultiSelectionPicksTheItem()
{
    const QString root = folder({"a:1", "b:1", "c:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 3));
    // Select, set the current index, then select again, because setting the current index can
    // change the selection; afterwards all three are selected and b is current.
    w.select({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.list->setCurrentIndex(w.list->model()->index(w.rowOf(QStringLiteral("b")), 0));
    w.select({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // A plain click on b, which is both current and part of the selection.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.centreOf(QStringLiteral("b")));
    // A rename would start after the double-click interval: wait past it.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QVERIFY(!w.list->isEditing());
    // The click replaced the selection with b alone and started no rename.
    QCOMPARE(w.selectedNames(), QStringList{QStringLiteral("b")});
    // A click on the one selected item still renames it.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.centreOf(QStringLiteral("b")));
    // With b the only selected item, a second click starts the rename after the interval.
    QTRY_VERIFY(w.list->isEditing());
}

void tst_Habits::folderRenamedInTheTreeShowsItsNewName()
{
    const QString root = folder({"shown/", "shown/child/", "shown/f:1"});
    const QString shown = root + QStringLiteral("/shown");
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(shown, 2));
    // Renames below go through the tree's model, as an edit in the tree would.
    FolderTreeModel *model = w.tree->treeModel();
    // The tree follows the list after a delay; its current index is used only once it shows
    // 'shown'.
    QTRY_COMPARE(w.tree->selectedPath(), QFile::encodeName(shown));

    // A folder of the shown one: the list shows its new name.
    const QModelIndex current = w.tree->currentIndex();
    // Expanding loads the children, and only 'child' is a folder, hence 1 row.
    w.tree->expand(current);
    QTRY_COMPARE(model->rowCount(current), 1);
    // The list, which shows the parent of the renamed folder, then holds f and renamed.
    QVERIFY(model->setData(model->index(0, 0, current), QStringLiteral("renamed")));
    QTRY_COMPARE(w.names(), (QStringList{QStringLiteral("f"), QStringLiteral("renamed")}));

    // The shown folder itself: the window follows it under its new name.
    QVERIFY(model->setData(w.tree->currentIndex(), QStringLiteral("moved")));
    // The tree's current index is now the renamed shown folder, and the window follows it to this
    // path.
    const QString moved = root + QStringLiteral("/moved");
    QTRY_COMPARE(w.form.currentFolder(), moved);
    QVERIFY(w.waitFor(moved, 2));
    // The path box shows the new path too.
    QCOMPARE(w.combo->currentText(), moved);
}

void tst_Habits::chartPageLeftCountsAgain()
{
    const QString root = folder({"a/", "b/", "a/x:1", "a/y:1"});
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.show(root, 2));
    // Page 1 is the chart page and page 0 the list page.
    auto *pages = w.form.findChild<QTabWidget *>(QStringLiteral("RVPageControl"));
    auto *count = w.form.findChild<QLabel *>(QStringLiteral("StatusNombreObjets"));
    // The item count is shown once the list page has loaded root.
    QTRY_VERIFY(!count->text().isEmpty());
    pages->setCurrentIndex(1);
    QVERIFY(w.show(root + QStringLiteral("/a"), 2));   // charted, not counted
    // Coming back to the list page must fill the count again.
    pages->setCurrentIndex(0);
    QTRY_VERIFY(!count->text().isEmpty());
    // a holds x and y, so the count mentions 2.
    QVERIFY2(count->text().contains(QLatin1Char('2')), qPrintable(count->text()));
}

void tst_Habits::framePlacedInsideTheScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");   // the window's own rectangle, at its frame's corner
    // The free area is 1000 × 800. Borders of 5, title bar of 30: a window of W × H has a frame of (W+10) × (H+35).
    QTest::newRow("inside stays") << QRect(100, 100, 410, 335) << QRect(100, 100, 400, 300);
    // The title bar is brought down to the top edge: y becomes 0.
    QTest::newRow("title bar above the top") << QRect(100, -20, 410, 335) << QRect(100, 0, 400, 300);
    // Pulled back to the left edge: x becomes 0, and y is unchanged.
    QTest::newRow("left of the screen") << QRect(-4000, 30, 410, 335) << QRect(0, 30, 400, 300);
    // y = 800 − 335 = 465: the frame's bottom meets the bottom of the free area.
    QTest::newRow("below the free area") << QRect(100, 700, 410, 335) << QRect(100, 465, 400, 300);
    // x = 1000 − 410 = 590: the frame's right side meets the right edge.
    QTest::newRow("past the right edge") << QRect(900, 100, 410, 335) << QRect(590, 100, 400, 300);
    // The frame shrinks to the 1000 × 800 free area, leaving a window of 990 × 765 at the
    // top-left.
    QTest::newRow("larger than the screen") << QRect(-50, -50, 1210, 935) << QRect(0, 0, 990, 765);
}

void tst_Habits::framePlacedInsideTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    // The margins are the borders and title bar: left 5, top 30, right 5, bottom 5.
    QCOMPARE(frameInside(frame, QMargins(5, 30, 5, 5), QRect(0, 0, 1000, 800)), expected);
}

void tst_Habits::storedPlaceOffTheScreenComesBack()
{
    // Stores a place far right of and above any likely screen before the window starts and reads
    // it.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("Mainform"), true));
    for (const auto &[name, value] : {std::pair{"Left", 5000}, {"Top", -300}, {"Width", 500}, {"Height", 400}})
        key.writeInteger(QLatin1String(name), value);
    Window w;
    QVERIFY(w.start());
    // The window's frame must fit inside the free area of the screen it ended on.
    const QRect area = w.form.screen()->availableGeometry();
    QVERIFY2(area.contains(w.form.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3×%4").arg(w.form.x()).arg(w.form.y())
                                                                   .arg(w.form.width()).arg(w.form.height())));
    QCOMPARE(w.form.height(), 400);   // its width is at least the layout's minimum
}

void tst_Habits::instancesTakeTheirOwnSlots()
{
    const QString folder = m_dir->filePath(QStringLiteral("slots"));
    int first = -1, second = -1, again = -1;
    // Two live claims get slots 0 and 1, and each keeps its descriptor open.
    const int fd1 = rv::platform::claimInstanceSlot(folder, &first);
    const int fd2 = rv::platform::claimInstanceSlot(folder, &second);
    QVERIFY(fd1 >= 0 && fd2 >= 0);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    ::close(fd1);   // the first instance ends: its slot is free for the next one
    // The lowest free slot, 0, is given out again once its descriptor is closed.
    const int fd3 = rv::platform::claimInstanceSlot(folder, &again);
    QCOMPARE(again, 0);
    ::close(fd2);
    ::close(fd3);
}

// Starts with HOME and the XDG folders in the sandbox, under the widget application that the
// window needs.
RV_TEST_MAIN(tst_Habits)
#include "tst_habits.moc"
