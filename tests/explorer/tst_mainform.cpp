// The main window's lifecycle as a user meets it: what a first start writes, what a close
// stores (and does not store while the list is busy), the view states read back at the next
// start, the menus and the action states, and the texts of a language file.
#include "Formatting.h"
#include "LanguageFile.h"
#include "FormSearch.h"
#include "Mainform.h"
#include "FormTransfert.h"
#include "RVProgressDialog.h"
#include "ShellFileOperation.h"
#include "ShredCommands.h"
#include "SettingsKey.h"
#include "SettingsValues.h"
#include "SizeChart.h"
#include "TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QComboBox>
#include <QTableView>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

namespace {

// Language number 5 opens no language file: the design texts stay, whatever files the build
// put beside the executable.
void resetSettings(int language = 5)
{
    // Both keys are deleted so that every test starts as a first start. Only the language number
    // is written back, so no other stored preference can leak from an earlier test.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const QString &name : {QStringLiteral("Mainform"), QStringLiteral("Preferences")}) {
        if (key.keyExists(name))
            key.deleteKey(name);
    }
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), language);
}

QHash<QString, QVariant> values(const QString &keyName)
{
    return rvtest::settingsValues(keyName);
}

// Writes integers under Mainform, creating the key if needed. It must be called before the window
// is built, because the window reads these values at start.
void writeMainform(const QHash<QString, int> &entries)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("Mainform"), true));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        key.writeInteger(it.key(), it.value());
}

// Shows the window and waits for the end of start-up.
void start(TMainform &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.startupDone());
}

// Shows 'folder' in the window's file list, creating its entries first ("d/" marks a folder),
// the way a user types a path in the path combo.
bool fillList(TMainform &window, const QString &folder, const QStringList &entries)
{
    // A file that already exists is kept as it is: an empty file is created only when the path is
    // missing. This way, files written with content beforehand keep their size.
    for (const QString &entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else if (!QFile::exists(path))
            QFile(path).open(QIODevice::WriteOnly);
    }
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
    combo->setEditText(folder);
    QTest::keyClick(combo, Qt::Key_Return);
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    // The link checks the folder in the background: wait until the window is there.
    return QTest::qWaitFor([&] {
        // Waits for both the folder and the row count, because the rows arrive after the folder
        // switch. Returns false after 5 seconds, so callers wrap it in QVERIFY.
        return window.currentFolder() == folder && list->model()->rowCount() == entries.size();
    }, 5000);
}

// The row showing 'name' in the file list.
int rowOf(TMainform &window, const QString &name)
{
    // Matches the display text of column 0 against the name and returns -1 when no row shows it.
    const QAbstractItemModel *model = window.findChild<QTableView *>(QStringLiteral("ShellList"))->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// The names are sorted so that comparisons do not depend on the list's sort order.
QStringList selectedNames(TMainform &window)
{
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    QStringList names;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        names.append(index.data().toString());
    names.sort();
    return names;
}

void writeFile(const QString &path, int bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// One flag per model row, indexed by row number; a row counts only if it is selected as a whole.
QList<bool> selectedRows(TMainform &window)
{
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    QList<bool> rows(list->model()->rowCount(), false);
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        rows[index.row()] = true;
    return rows;
}

// A visible top-level window of that class: the progress window of a running job.
template <class Window>
bool windowShown()
{
    // True when any visible top-level widget casts to Window. Hidden or already destroyed windows
    // do not count.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *w) { return qobject_cast<const Window *>(w) && w->isVisible(); });
}

// Closes the window while work runs: the close waits, the window disabled meanwhile, and the
// window goes by itself once the work has stopped.
void closeAndWait(TMainform &window)
{
    // close() returns false because the close is put off until the work stops. The window stays
    // visible but disabled, then has up to 30 seconds to go away on its own.
    QVERIFY(!window.close());
    QVERIFY(!window.isEnabled());
    QVERIFY(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
}

QStringList topMenuNames(TMainform &window)
{
    // A menu is named by its QMenu's objectName and a plain item by its own. This is how the
    // spacer and the status item, which have no menu, also appear.
    QStringList names;
    for (QAction *item : window.menuBar()->actions())
        names.append(item->menu() ? item->menu()->objectName() : item->objectName());
    return names;
}

} // namespace

class tst_Mainform : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test, so each window starts with only the language preference stored.
    void init() { resetSettings(); }
    // ListBusy is static and shared by every window. It is cleared after each test so that one
    // that failed while it was set does not change how the next close behaves.
    void cleanup() { TMainform::ListBusy = false; }

    void firstStartWritesDefaults();
    void closeStoresPlaceAndViewStates();
    void storedStatesAreRestored();
    void closeWhileListBusyStoresNothing();
    void positionAtOrigin();
    void menuBarOrder();
    void menuStatusText();
    void actionsAtStart_data();
    void actionsAtStart();
    void menuItemsFollowTheirAction();
    void languageTexts();
    void splitterZoom();
    void selectionPane();
    void inverseSelection_data();
    void inverseSelection();
    void copyAndPasteThroughTheWindow();
    void fileCreatedFromOutsideAppears();
    void shredThroughTheWindow();
    void renameThroughTheWindow();
    void searchWindowShowsItsResultInTheWindow();
    void chartPageChartsTheShownFolder();
    void closeDuringShredStopsItFirst();
    void closeDuringPasteStopsItFirst_data();
    void closeDuringPasteStopsItFirst();
};

void tst_Mainform::firstStartWritesDefaults()
{
    // The expected size is three quarters of the primary screen, with the division first. For
    // example, 1920×1080 gives 1920/4*3 = 1440 by 1080/4*3 = 810, and the left panel then gets
    // 1440/4 = 360.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int width = screen.width() / 4 * 3;
    const int height = screen.height() / 4 * 3;
    {
        TMainform window;
        start(window);
        QCOMPARE(window.pos(), QPoint(50, 10));
        QCOMPARE(window.size(), QSize(width, height));
        QVERIFY(window.snapshotRestored());
        // The left panel's width is written at show, before any close.
        QCOMPARE(values(QStringLiteral("Mainform")).value(QStringLiteral("PanelGauche.Width")), QVariant(width / 4));
        QCOMPARE(window.findChild<QSplitter *>(QStringLiteral("rvSplitter"))->sizes().value(0), width / 4);
    }
    // The whole hash is compared, which proves that a first start writes exactly these four
    // preferences and nothing else.
    const QHash<QString, QVariant> preferences = values(QStringLiteral("Preferences"));
    const QHash<QString, QVariant> expected{
        {QStringLiteral("FnumLangue"), 5},
        {QStringLiteral("ComboShredderMethod.ItemIndex"), 1},
        {QStringLiteral("ComboBStyle"), QStringLiteral("Windows")},
        {QStringLiteral("RadioGroupPriority.ItemIndex"), 1},
    };
    QCOMPARE(preferences, expected);
}

void tst_Mainform::closeStoresPlaceAndViewStates()
{
    {
        TMainform window;
        start(window);
        window.move(123, 45);
        window.resize(700, 500);
        // The files toolbar starts checked, so this trigger hides it. The next one turns the title
        // bar off, and the window's own close button then shows.
        window.findChild<QAction *>(QStringLiteral("MenuFichiersToolbar"))->trigger();   // unchecks
        window.findChild<QAction *>(QStringLiteral("MenuBarre2Titre"))->trigger();
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("ButtonClose"))->isVisible());
        QVERIFY(window.close());
    }
    // Read after the window's scope ends, so the values are those its close stored.
    const QHash<QString, QVariant> stored = values(QStringLiteral("Mainform"));
    QCOMPARE(stored.value(QStringLiteral("Top")), QVariant(45));
    QCOMPARE(stored.value(QStringLiteral("Left")), QVariant(123));
    QCOMPARE(stored.value(QStringLiteral("Width")), QVariant(700));
    QCOMPARE(stored.value(QStringLiteral("Height")), QVariant(500));
    QVERIFY(stored.value(QStringLiteral("PanelGauche.Width")).toInt() > 0);
    QCOMPARE(stored.value(QStringLiteral("miGaugeMemoire.Checked")), QVariant(1));
    QCOMPARE(stored.value(QStringLiteral("miObjetsToolbar.Checked")), QVariant(0));
    QCOMPARE(stored.value(QStringLiteral("miGraphiquesToolbar.Checked")), QVariant(1));
    QCOMPARE(stored.value(QStringLiteral("FBarreDeTitre")), QVariant(0));
}

void tst_Mainform::storedStatesAreRestored()
{
    // A boolean stored as 2 reads as true; a place off the screen is brought back onto it.
    writeMainform({{QStringLiteral("Top"), 30}, {QStringLiteral("Left"), -4000}, {QStringLiteral("Width"), 640},
                   {QStringLiteral("Height"), 480}, {QStringLiteral("PanelGauche.Width"), 150},
                   {QStringLiteral("miGaugeMemoire.Checked"), 0}, {QStringLiteral("miObjetsToolbar.Checked"), 2},
                   {QStringLiteral("FBarreDeTitre"), 0}});
    TMainform window;
    start(window);
    // A Left of -4000 is off every screen, so x is brought back to 0 while Top 30 stays as stored.
    QCOMPARE(window.pos(), QPoint(0, 30));
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(window.findChild<QSplitter *>(QStringLiteral("rvSplitter"))->sizes().value(0), 150);
    // A stored 0 unchecks the gauge item and hides the gauge panel; the stored 2 for the files
    // toolbar reads as checked.
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("MenuItemGaugeMemoire1"))->isChecked());
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("PanelBars"))->isVisible());
    QVERIFY(window.findChild<QAction *>(QStringLiteral("MenuFichiersToolbar"))->isChecked());
    QVERIFY(window.findChild<QToolBar *>(QStringLiteral("ToolbarFichier"))->isVisible());
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("MenuBarre2Titre"))->isChecked());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("ButtonClose"))->isVisible());
}

void tst_Mainform::closeWhileListBusyStoresNothing()
{
    TMainform window;
    start(window);
    const QHash<QString, QVariant> before = values(QStringLiteral("Mainform"));
    window.move(300, 200);
    // With ListBusy set, close still succeeds but clears the flag, does not enter the closing
    // state and writes nothing. The missing "Top" shows that the start itself stored no place
    // either.
    TMainform::ListBusy = true;
    QVERIFY(window.close());
    QVERIFY(!TMainform::ListBusy);
    QVERIFY(!window.closing());
    QCOMPARE(values(QStringLiteral("Mainform")), before);
    QVERIFY(!before.contains(QStringLiteral("Top")));
}

void tst_Mainform::positionAtOrigin()
{
    writeMainform({{QStringLiteral("FBarreDeTitre"), 0}});
    TMainform window;
    start(window);
    // With the title bar stored off, this action puts the window at (20, 20) with a frame again. A
    // distance of up to 8 pixels allows for the frame the platform has not reported yet.
    window.findChild<QAction *>(QStringLiteral("Psitionnerlafentre001"))->trigger();
    // The frame that comes back may shift the corner by its own width until the platform
    // reports it.
    QVERIFY2((window.pos() - QPoint(20, 20)).manhattanLength() <= 8, qPrintable(QString::number(window.x())));
    QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("ButtonClose"))->isVisible());
    // The title bar shows, but the menu's state and the stored choice stay as they were.
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("MenuBarre2Titre"))->isChecked());
}

void tst_Mainform::menuBarOrder()
{
    TMainform window;
    // The order of the menu bar. The last two entries are plain items, the spacer and the status
    // text, and not menus.
    QCOMPARE(topMenuNames(window), (QStringList{"Fichier1", "MenuFavoris1", "Affichage1", "Outils1", "APropos1",
                                                "menuItemSeparateur1", "menuItemStatut"}));
    const auto itemNames = [&](const char *menu) {
        QStringList names;
        for (QAction *item : window.findChild<QMenu *>(QLatin1String(menu))->actions())
            names.append(item->isSeparator() ? QStringLiteral("-") : item->objectName());
        return names;
    };
    // Separators are listed as "-", so both their number and their place are checked.
    QCOMPARE(itemNames("Fichier1"), (QStringList{"NouvelleFen", "-", "Quitter1"}));
    QCOMPARE(itemNames("Outils1"),
             (QStringList{"Prfrences1", "-", "Purgerundisque1", "Connecter1", "Deconnecter1", "-", "Broyerlaslection1", "-",
                          "Rechercher1", "Nettoyerlesystme1", "DateHeure1", "Datedujour1", "Blocnotes1", "mEmpreinteFichier",
                          "ActionCalculsTemporels1", "uGenPAssWord", "mnuReplierArborescence", "mnuCalculatrice1", "-",
                          "Arrtdusystme1"}));
    QCOMPARE(itemNames("APropos1"), (QStringList{"menuAide", "Rechercherdesmisesjour1", "VoirlHistorique1", "VoirErrorLog",
                                                 "-", "AproposdRavendole1"}));
    QAction *spacer = window.findChild<QAction *>(QStringLiteral("menuItemSeparateur1"));
    QVERIFY(!spacer->isEnabled());
    // The spacer is a disabled item whose text is eleven non-breaking spaces.
    QCOMPARE(spacer->text(), QString(11, QChar(0x00A0)));
}

void tst_Mainform::menuStatusText()
{
    TMainform window;
    // The status item is bold and stays hidden while it has no text. Setting a text shows it, and
    // an empty text hides it again.
    QAction *status = window.findChild<QAction *>(QStringLiteral("menuItemStatut"));
    QVERIFY(status->font().bold());
    QVERIFY(!status->isVisible());
    window.setMenuStatusText(QStringLiteral("Le chemin est copié"));
    QVERIFY(status->isVisible());
    QCOMPARE(window.menuStatusText(), QStringLiteral("Le chemin est copié"));
    window.setMenuStatusText(QString());
    QVERIFY(!status->isVisible());
}

void tst_Mainform::actionsAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // An empty list: nothing to select, copy or shred.
    for (const char *name : {"ActionListeSelection", "ActionCouper", "ActionCopier", "ActionSupprimer", "ActionShredder",
                             "ActionDateHeure", "ActionExport", "ActionAddFileFavori", "ActionAddFolderFavori",
                             "ActionRenommer", "ActionDeplacePrecedent", "ActionDeplaceSuivant", "ActionColler"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    // The commands that work from the start.
    for (const char *name : {"ActionQuitter", "ActionNouvelleFen", "ActionDOS", "ActionNotepad", "ActionActualiser",
                             "ActionConnectNetDrive", "ActionDeConnectNetDrive", "ActionErLogFile", "ActionInversSelect"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
}

// Each data row builds and starts a fresh window, then checks that UpdateActionStates(true) keeps
// the same enabled state for that action.
void tst_Mainform::actionsAtStart()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    TMainform window;
    start(window);
    QAction *a = window.action(name);
    QVERIFY(a);
    QCOMPARE(a->isEnabled(), enabled);
    // After an update of the states the rule still holds.
    window.UpdateActionStates(true);
    QCOMPARE(a->isEnabled(), enabled);
}

void tst_Mainform::menuItemsFollowTheirAction()
{
    TMainform window;
    QAction *dos = window.action(QStringLiteral("ActionDOS"));
    QCOMPARE(dos->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    QCOMPARE(dos->property("category").toString(), QStringLiteral("Objets"));
    QCOMPARE(dos->toolTip(), QStringLiteral("Ouvrir une fenêtre Commandes"));

    // Menu items are separate actions from the window's actions but follow them. Disabling
    // ActionNotepad disables Blocnotes1, while changing its text leaves the item's own caption
    // alone.
    QAction *quit = window.findChild<QAction *>(QStringLiteral("Quitter1"));
    QCOMPARE(quit->text(), QStringLiteral("Quitter"));
    QAction *notepad = window.findChild<QAction *>(QStringLiteral("Blocnotes1"));
    QCOMPARE(notepad->text(), QStringLiteral("Bloc-notes..."));   // its own caption
    window.action(QStringLiteral("ActionNotepad"))->setEnabled(false);
    QVERIFY(!notepad->isEnabled());
    window.action(QStringLiteral("ActionNotepad"))->setText(QStringLiteral("Éditeur"));
    QCOMPARE(notepad->text(), QStringLiteral("Bloc-notes..."));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("VoirErrorLog"))->text(), QStringLiteral("Bla"));
}

void tst_Mainform::languageTexts()
{
    LanguageFile file;
    // Keys carry a "Mainform." prefix, except ExpandKids, which is named directly; both forms must
    // be applied. ActionCouper has an empty value, and tab 0 has no key at all.
    file.parse(QByteArrayLiteral("[FenetrePrincipale]\n"
                                 "Mainform.MenuPrincipal.Fichier1.Caption=&File\n"
                                 "Mainform.MenuPrincipal.Blocnotes1.Caption=Notepad...\n"
                                 "Mainform.MenuPrincipal.VoirErrorLog.Caption=Error log\n"
                                 "Mainform.MenuPrincipal.Purgerundisque1.Hint=Wipe free space\n"
                                 "Mainform.ActionNotepad.Caption=Text editor\n"
                                 "Mainform.ActionCouper.Caption=\n"
                                 "Mainform.ActionCopier.Caption=Copy\n"
                                 "Mainform.ActionCopier.Hint=Copy the selection\n"
                                 "Mainform.BoutonChemin.Caption=Current folder\n"
                                 "Mainform.TabSheetGraf.Caption=Charts\n"
                                 "Mainform.ButtonActualiser.Caption=Refresh\n"
                                 "ExpandKids.Caption=Expand children\n"));
    TMainform window;
    // The section name passed here must match the bracketed section in the parsed text.
    window.ApplyLanguageTexts(&file, QStringLiteral("FenetrePrincipale"));
    QCOMPARE(window.findChild<QMenu *>(QStringLiteral("Fichier1"))->title(), QStringLiteral("&File"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("Blocnotes1"))->text(), QStringLiteral("Notepad..."));
    QCOMPARE(window.action(QStringLiteral("ActionNotepad"))->text(), QStringLiteral("Text editor"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("VoirErrorLog"))->text(), QStringLiteral("Error log"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("Purgerundisque1"))->toolTip(), QStringLiteral("Wipe free space"));
    // An empty value leaves the design text.
    QCOMPARE(window.action(QStringLiteral("ActionCouper"))->text(), QStringLiteral("Couper"));
    QCOMPARE(window.action(QStringLiteral("ActionCopier"))->text(), QStringLiteral("Copy"));
    QCOMPARE(window.action(QStringLiteral("ActionCopier"))->toolTip(), QStringLiteral("Copy the selection"));
    QCOMPARE(window.findChild<QAbstractButton *>(QStringLiteral("BoutonChemin"))->text(), QStringLiteral("Current folder"));
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("RVPageControl"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Charts"));
    QCOMPARE(pages->tabText(0), QStringLiteral("Dossiers et fichiers"));
    QCOMPARE(window.action(QStringLiteral("ActionActualiser"))->text(), QStringLiteral("Refresh"));
    QCOMPARE(window.findChild<QAction *>(QStringLiteral("ExpandKids"))->text(), QStringLiteral("Expand children"));
}

void tst_Mainform::splitterZoom()
{
    // A stored panel width of 180 is what the middle double-click must restore.
    writeMainform({{QStringLiteral("PanelGauche.Width"), 180}});
    TMainform window;
    start(window);
    auto *splitter = window.findChild<QSplitter *>(QStringLiteral("rvSplitter"));
    QSplitterHandle *handle = splitter->handle(1);
    // Where the handle is double-clicked decides the result: near the top the left panel closes,
    // in the middle it goes back to the stored width, and near the bottom the right panel closes.
    const auto doubleClickAt = [&](int y) {
        QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(handle->width() / 2, y));
    };
    doubleClickAt(5);
    QCOMPARE(splitter->sizes().value(0), 0);            // files fill the window
    doubleClickAt(handle->height() / 2);
    QCOMPARE(splitter->sizes().value(0), 180);          // back to the stored width
    doubleClickAt(handle->height() - 5);
    QCOMPARE(splitter->sizes().value(1), 0);            // folders fill the window
}

void tst_Mainform::selectionPane()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a")), 1000);
    writeFile(dir.filePath(QStringLiteral("b")), 24);
    // The hidden folder inside d must count in d's total.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("d/.hidden")));
    writeFile(dir.filePath(QStringLiteral("d/.hidden/c")), 2048);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("d/link"))));
    // The link's size is the byte length of its target path, not the 1000 bytes of "a": the link
    // counts for itself and is not followed.
    const qint64 linkSize = QFile::symLinkTarget(dir.filePath(QStringLiteral("d/link"))).toUtf8().size();

    TMainform window;
    start(window);
    QVERIFY(fillList(window, dir.path(), {"a", "b", "d/"}));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    auto *pane = window.findChild<QLabel *>(QStringLiteral("StatusSelection"));

    // One folder: its whole tree, hidden entries included, the link for itself.
    const int folderRow = rowOf(window, QStringLiteral("d"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(folderRow, 0)).center());
    // The pane shows the count, two spaces, then the formatted total: here one item with 2048 +
    // linkSize bytes.
    QTRY_COMPARE(pane->text(), QStringLiteral("1  ") + FormatSize(2048 + linkSize));
    QVERIFY(window.action(QStringLiteral("ActionListeSelection"))->isEnabled());

    // Ctrl+A selects every item; the status follows.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(window), (QList<bool>{true, true, true}));
    // The total for all three rows is 1000 + 24 + 2048 + linkSize.
    QTRY_COMPARE(pane->text(), QStringLiteral("3  ") + FormatSize(1000 + 24 + 2048 + linkSize));

    // Select all again: everything was selected, so it deselects.
    window.action(QStringLiteral("ActionListeSelection"))->trigger();
    QCOMPARE(selectedRows(window), (QList<bool>{false, false, false}));
    QTRY_COMPARE(pane->text(), QString());
}

void tst_Mainform::inverseSelection_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("foldersToo");
    QTest::addColumn<QStringList>("expected");
    // Items f1, f2, d1 (selected), f3 (selected), d2: the names selected after the inversion.
    QTest::newRow("folders keep their state") << 5 << false << QStringList{"d1", "f1", "f2"};
    QTest::newRow("folders take part") << 5 << true << QStringList{"d2", "f1", "f2"};
    QTest::newRow("three items: nothing changes") << 3 << true << QStringList{"d1"};
}

void tst_Mainform::inverseSelection()
{
    QFETCH(int, items);
    QFETCH(bool, foldersToo);
    QFETCH(QStringList, expected);
    {
        // The key is written in its own scope, so it is released before the window reads the
        // preference at start.
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeBool(QStringLiteral("CheckBoxSelectInverse.Checked"), foldersToo);
    }
    TMainform window;
    start(window);
    QTemporaryDir dir;
    // mid(0, items) keeps the first entries only: three items give f1, f2 and d1, and f3 is then
    // never selected.
    QVERIFY(fillList(window, dir.path(), QStringList{"f1", "f2", "d1/", "f3", "d2/"}.mid(0, items)));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    const auto select = [&](const char *name) {
        list->selectionModel()->select(list->model()->index(rowOf(window, QLatin1String(name)), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select("d1");
    if (items > 3)
        select("f3");
    // The Ctrl+R shortcut reaches the list only once it has focus, so the test waits for the focus
    // before sending the key.
    window.activateWindow();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(selectedNames(window), expected);
}

void tst_Mainform::copyAndPasteThroughTheWindow()
{
    QTemporaryDir from, to;
    writeFile(from.filePath(QStringLiteral("report.txt")), 300);
    TMainform window;
    start(window);
    QVERIFY(fillList(window, from.path(), {"report.txt"}));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    QAction *paste = window.action(QStringLiteral("ActionColler"));
    // Paste starts disabled because nothing has been copied yet.
    QVERIFY(!paste->isEnabled());

    list->selectRow(0);
    // The copy action is enabled only once the selection has reached the action states, hence the
    // retry.
    QTRY_VERIFY(window.action(QStringLiteral("ActionCopier"))->isEnabled());   // the selection rules
    window.action(QStringLiteral("ActionCopier"))->trigger();
    QVERIFY(paste->isEnabled());
    // Escape forgets the pending copy; a new copy makes it pending again.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!paste->isEnabled());
    window.action(QStringLiteral("ActionCopier"))->trigger();
    QVERIFY(paste->isEnabled());

    // An empty entry list waits for the target folder to show with zero rows.
    QVERIFY(fillList(window, to.path(), {}));
    paste->trigger();
    QTRY_VERIFY(QFile::exists(to.filePath(QStringLiteral("report.txt"))));
    QCOMPARE(QFileInfo(to.filePath(QStringLiteral("report.txt"))).size(), 300);
    QVERIFY(QFile::exists(from.filePath(QStringLiteral("report.txt"))));   // a copy leaves the source
    // Paste turns off only after the paste's end handler runs, which happens after the file
    // already exists.
    QTRY_VERIFY(!paste->isEnabled());   // once the paste's end handler has run
    QTRY_COMPARE(list->model()->rowCount(), 1);   // the list shows the pasted file
}

void tst_Mainform::fileCreatedFromOutsideAppears()
{
    QTemporaryDir dir;
    TMainform window;
    start(window);
    QVERIFY(fillList(window, dir.path(), {"a"}));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("StatusNombreObjets"));
    // Another program writes into the shown folder: the list and its count follow.
    writeFile(dir.filePath(QStringLiteral("b")), 10);
    // A 3 second window allows for the folder watch to report the new file. The count label is
    // checked by its first character.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 3000);
    QTRY_VERIFY(count->text().startsWith(QLatin1Char('2')));
    QFile::remove(dir.filePath(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 3000);
}

void tst_Mainform::shredThroughTheWindow()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("secret.txt")), 5000);
    writeFile(dir.filePath(QStringLiteral("keep.txt")), 10);
    TMainform window;
    start(window);
    QVERIFY(fillList(window, dir.path(), {"secret.txt", "keep.txt"}));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    QStringList asked;
    // The dialogs are replaced so that the shred runs without user input: every question is
    // recorded and answered yes, and information messages are dropped.
    const ShredDialogs saved = shredDialogs();
    shredDialogs().askYesNo = [&](QWidget *, const QString &text) { asked << text; return true; };
    shredDialogs().inform = [](QWidget *, const QString &, bool) {};
    list->selectRow(rowOf(window, QStringLiteral("secret.txt")));
    QTRY_VERIFY(window.action(QStringLiteral("ActionShredder"))->isEnabled());
    window.action(QStringLiteral("ActionShredder"))->trigger();
    QTRY_VERIFY(!isShredRunning());
    // The real dialogs are restored as soon as the shred ends, before the checks that may return
    // early.
    shredDialogs() = saved;
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains(QStringLiteral("secret.txt")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("secret.txt"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("keep.txt"))));
    QVERIFY(!TMainform::ListBusy);
    // The list drops the shredded file, leaving only keep.txt.
    QTRY_COMPARE(list->model()->rowCount(), 1);
}

void tst_Mainform::renameThroughTheWindow()
{
    QTemporaryDir dir;
    TMainform window;
    start(window);
    QVERIFY(fillList(window, dir.path(), {"b.PNG", "a.jpg", "c.txt"}));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    // Rename is disabled with nothing selected and still disabled with one item. ActionDateHeure
    // turning on shows that the single selection has reached the action states.
    QVERIFY(!window.action(QStringLiteral("ActionRenommer"))->isEnabled());
    list->selectRow(rowOf(window, QStringLiteral("a.jpg")));
    QTRY_VERIFY(window.action(QStringLiteral("ActionDateHeure"))->isEnabled());
    QVERIFY(!window.action(QStringLiteral("ActionRenommer"))->isEnabled());
    list->selectionModel()->select(list->model()->index(rowOf(window, QStringLiteral("b.PNG")), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Renaming needs at least two selected items.
    QTRY_VERIFY(window.action(QStringLiteral("ActionRenommer"))->isEnabled());

    // The window is modal: fill it in once it shows.
    QTimer::singleShot(0, &window, [] {
        QWidget *form = QApplication::activeModalWidget();
        QVERIFY(form && form->objectName() == QStringLiteral("FormRenommer"));
        form->findChild<QLineEdit *>(QStringLiteral("EdtDestination"))->setText(QStringLiteral("Vacances$.*"));
        form->findChild<QLineEdit *>(QStringLiteral("EdtCompteur"))->setText(QStringLiteral("01"));
        form->findChild<QPushButton *>(QStringLiteral("ButtonDoRename"))->click();
    });
    window.action(QStringLiteral("ActionRenommer"))->trigger();
    // Expected result of pattern "Vacances$.*" with counter 01: a.jpg becomes Vacances01.jpg and
    // b.PNG becomes Vacances02.png, with a lower-cased extension. c.txt was not selected and is
    // left alone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"Vacances01.jpg", "Vacances02.png", "c.txt"}));
    QTRY_VERIFY(rowOf(window, QStringLiteral("Vacances02.png")) >= 0);
}

void tst_Mainform::searchWindowShowsItsResultInTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    writeFile(dir.filePath(QStringLiteral("sub/found.txt")), 10);
    writeFile(dir.filePath(QStringLiteral("sub/other.txt")), 10);
    TMainform window;
    start(window);
    QVERIFY(fillList(window, dir.path(), {"sub/"}));
    window.action(QStringLiteral("ActionCherche"))->trigger();
    TFormSearch *search = nullptr;
    // Keeps the first TFormSearch found among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        search = search ? search : qobject_cast<TFormSearch *>(w);
    QVERIFY(search);
    QVERIFY(search->isVisible());
    // "Ouvrir le dossier" on a result: the main window shows its folder with the item selected.
    emit search->openFolderRequested(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("sub/found.txt")));
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    // sub holds two files, and the current row must be the requested item.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QTRY_COMPARE(list->currentIndex().data().toString(), QStringLiteral("found.txt"));
    QCOMPARE(window.currentFolder(), dir.filePath(QStringLiteral("sub")));
    search->close();
}

void tst_Mainform::chartPageChartsTheShownFolder()
{
    QTemporaryDir dir;
    TMainform window;
    start(window);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("b/inner"))));
    QVERIFY(fillList(window, dir.path(), {"b/", "a/", "c.txt"}));
    auto *chart = window.findChild<SizeChart *>(QStringLiteral("Chart"));
    QVERIFY(chart);
    QVERIFY(chart->bars().isEmpty());   // nothing is measured while the page is not shown

    // Showing the page measures the folders, in the list's order.
    window.findChild<QTabWidget *>(QStringLiteral("RVPageControl"))->setCurrentIndex(1);
    // Only the two folders get bars; c.txt does not. Labels carry a 1-based number and trailing
    // spaces.
    QTRY_COMPARE(chart->bars().size(), 2);
    QCOMPARE(chart->bars()[0].label, QStringLiteral("1 - a   "));
    QCOMPARE(chart->bars()[1].label, QStringLiteral("2 - b   "));
    // The menu status text is empty again once measuring ends.
    QTRY_COMPARE(window.menuStatusText(), QString());

    // A double-click on the bar of "b" shows "b", and the chart follows it.
    QPoint at(-1, -1);
    // Scans down the middle column for the first pixel of bar 1 (folder "b"), then clicks 2 pixels
    // lower to land inside the bar.
    for (int y = 0; y < chart->height() && at.y() < 0; ++y) {
        if (chart->barAt(QPoint(chart->width() / 2, y)) == 1)
            at = QPoint(chart->width() / 2, y + 2);
    }
    QVERIFY(at.y() >= 0);
    QTest::mouseDClick(chart, Qt::LeftButton, {}, at);
    QTRY_COMPARE(window.currentFolder(), dir.filePath(QStringLiteral("b")));
    // Folder b holds one folder, inner, so the chart now shows a single bar.
    QTRY_COMPARE(chart->bars().size(), 1);
    QCOMPARE(chart->bars()[0].label, QStringLiteral("1 - inner   "));
}

// A close during a long shred (Gutmann on 32 MiB) stops it: nothing more is asked or told, and
// the file is either gone or whole.
void tst_Mainform::closeDuringShredStopsItFirst()
{
    QTemporaryDir dir;
    // 32 << 20 is 33,554,432 bytes.
    writeFile(dir.filePath(QStringLiteral("big")), 32 << 20);
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        // Shredder method number 5 is stored before the window starts, since the window reads it
        // from the preferences.
        key.writeInteger(QStringLiteral("ComboShredderMethod.ItemIndex"), 5);
    }
    const ShredDialogs saved = shredDialogs();
    int asked = 0, told = 0;
    // Every question is answered yes and counted. Both information and warning messages add to
    // told, which must stay 0 once the close has stopped the shred.
    shredDialogs().askYesNo = [&](QWidget *, const QString &) { return ++asked > 0; };
    shredDialogs().inform = [&](QWidget *, const QString &, bool) { ++told; };
    shredDialogs().warn = [&](QWidget *, const QString &) { ++told; };
    {
        TMainform window;
        start(window);
        QVERIFY(fillList(window, dir.path(), {"big"}));
        auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
        list->selectRow(0);
        QTRY_VERIFY(window.action(QStringLiteral("ActionShredder"))->isEnabled());
        window.action(QStringLiteral("ActionShredder"))->trigger();
        QVERIFY(isShredRunning());
        // Waits up to 20 seconds for the progress dialog, so that the close happens while the
        // shred is running.
        QTRY_VERIFY_WITH_TIMEOUT(windowShown<TRVProgressDialog>(), 20000);
        closeAndWait(window);
        QVERIFY(!isShredRunning());
    }
    shredDialogs() = saved;
    QCOMPARE(asked, 1);
    QCOMPARE(told, 0);
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The folder holds either nothing or "big" at its full size; no other or hidden file may be
    // left.
    QVERIFY2(left.isEmpty() || left == QStringList{"big"}, qPrintable(left.join(", ")));
    if (!left.isEmpty())
        QCOMPARE(QFileInfo(dir.filePath("big")).size(), qint64(32 << 20));
    // Asked while the shred kept the list busy: the close stores nothing, as any close then.
    QVERIFY(!values(QStringLiteral("Mainform")).contains(QStringLiteral("Width")));
    QVERIFY(!TMainform::ListBusy);
}

// A close while a paste archives the originals it replaces (8 GiB of zeros, long to pack)
// asks first; once agreed, the paste is cancelled, the replaced file stays, no archive or
// temporary file is left. Refused, the window stays and the paste goes on.
void tst_Mainform::closeDuringPasteStopsItFirst_data()
{
    QTest::addColumn<bool>("refuseFirst");
    QTest::newRow("agreed") << false;
    QTest::newRow("refused, then agreed") << true;
}

void tst_Mainform::closeDuringPasteStopsItFirst()
{
    QFETCH(bool, refuseFirst);
    QTemporaryDir from, to;
    // The source is only 10 bytes. The 8 GiB file already in the target is the one the paste would
    // replace and archive.
    writeFile(from.filePath(QStringLiteral("disk.img")), 10);
    {
        QFile old(to.filePath(QStringLiteral("disk.img")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 8LL << 30 is 8,589,934,592 bytes; the 64-bit shift keeps it from overflowing an int.
        QVERIFY(old.resize(8LL << 30));   // a hole: nothing on the disk
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeBool(QStringLiteral("CheckZIP.Checked"), true);
    }
    int questions = 0, told = 0, quitQuestions = 0;
    TransferPrompts prompts;
    // The first question counts and agrees. The risky question refuses on its first call when
    // refuseFirst is set, since ++quitQuestions > 1 is false at 1, and agrees on every call after
    // that.
    prompts.question = [&](QWidget *, const QString &) { return ++questions > 0; };
    prompts.riskyQuestion = [&](QWidget *, const QString &) { return ++quitQuestions > (refuseFirst ? 1 : 0); };
    prompts.warning = [&](QWidget *, const QString &, const QString &, const QString &) { ++told; };
    prompts.information = [&](QWidget *, const QString &) { ++told; };
    // The prompts are reset after the window's scope, so later tests get the normal dialogs.
    setTransferPrompts(prompts);
    {
        TMainform window;
        start(window);
        QVERIFY(fillList(window, from.path(), {"disk.img"}));
        window.findChild<QTableView *>(QStringLiteral("ShellList"))->selectRow(0);
        QTRY_VERIFY(window.action(QStringLiteral("ActionCopier"))->isEnabled());
        window.action(QStringLiteral("ActionCopier"))->trigger();
        QVERIFY(fillList(window, to.path(), {"disk.img"}));
        window.action(QStringLiteral("ActionColler"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(windowShown<TFormTransfert>(), 20000);
        if (refuseFirst) {
            // A refused close returns false and leaves the window enabled and visible, while the
            // transfer window keeps running.
            QVERIFY(!window.close());
            QVERIFY(window.isEnabled() && window.isVisible());
            QVERIFY(windowShown<TFormTransfert>());   // still running
        }
        closeAndWait(window);
    }
    setTransferPrompts({});
    // Worked count: refused then agreed means two quit questions; agreed at once means one.
    QCOMPARE(quitQuestions, refuseFirst ? 2 : 1);
    QCOMPARE(questions, 1);
    QCOMPARE(told, 0);
    // Only the replaced file is left, at its full 8 GiB, with no archive or temporary file beside
    // it; the source folder is untouched.
    QCOMPARE(QDir(to.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"disk.img"});
    QCOMPARE(QFileInfo(to.filePath(QStringLiteral("disk.img"))).size(), 8LL << 30);
    QCOMPARE(QDir(from.path()).entryList(QDir::Files), QStringList{"disk.img"});
}

RV_TEST_MAIN(tst_Mainform)
#include "tst_mainform.moc"
