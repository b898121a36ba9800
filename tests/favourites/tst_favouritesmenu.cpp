// The favourites as a user meets them in the main window: the menu built from the store, the
// two add commands with their refusals and questions, opening a favourite file or folder,
// the manager rebuilding the menu, and the one-time import.
#include "FavouritesMenu.h"
#include "FavouritesStore.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "Mainform.h"
#include "RecentFiles.h"
#include "SettingsKey.h"
#include "TestEnv.h"
#include "UtilityWindow.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace favourites;

namespace {

// Section passed to appText for every message text these tests compare.
const QString kMain = QStringLiteral("FenetrePrincipale");

// Rebuilds Favoris from scratch: each path becomes a boolean true value named by that path.
void storeFavourites(const QStringList &paths)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    key.deleteKey(QStringLiteral("Favoris"));
    QVERIFY(key.openKey(QStringLiteral("Favoris"), true));
    for (const QString &path : paths)
        key.writeBool(path, true);
}

// A trailing '/' makes a directory with its parents, anything else an empty file that the
// temporary QFile closes at once.
void touch(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        QDir().mkpath(path);
    else
        QFile(path).open(QIODevice::WriteOnly);
}

// The favourite entries: every entry of the menu after the fixed commands and the separator.
QList<QAction *> favouriteEntries(TMainform &window)
{
    // mid(4) skips the first four actions of the menu found in the menu bar; with four or fewer
    // actions the list is empty.
    return window.menuBar()->findChild<QMenu *>(QStringLiteral("MenuFavoris1"))->actions().mid(4);
}

// Finds an entry by the path in its data rather than its text, since the text doubles '&'
// (Q&&R.txt); nullptr when none holds it.
QAction *favouriteEntry(TMainform &window, const QString &path)
{
    for (QAction *entry : favouriteEntries(window)) {
        if (entry->data().toString() == path)
            return entry;
    }
    return nullptr;
}

} // namespace

// Each test starts from an empty store and a new temporary folder, with the message, question and
// opener hooks replaced by recorders.
class tst_FavouritesMenu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuShowsStoreWithGoneOnesDisabled();
    void addCommands_data();
    void addCommands();
    void addingDropsGoneFavourites();
    void openingAFavourite();
    void managerRebuildsTheMenu();
    void importIsOfferedOnce_data();
    void importIsOfferedOnce();

private:
    void start(TMainform &window);
    bool showFolder(TMainform &window, const QString &folder, int items);
    void select(TMainform &window, const QStringList &names);
    // Looks a text up by key in the kMain section, so comparisons follow whatever the loaded
    // language file holds.
    QString text(const char *key) const { return appText(kMain, QLatin1String(key)); }

    // Replaced in init; the previous QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Messages passed to the tell hook, in order.
    QStringList m_told;
    // Questions passed to the ask hook, in order.
    QStringList m_asked;
    QList<bool> m_answers;   // answers to the next questions; no when none is left
    // Paths handed to the opener hook, in order.
    QList<QByteArray> m_opened;
    // What the opener hook returns; false acts as if no application could open the file.
    bool m_openerWorks = true;
};

void tst_FavouritesMenu::init()
{
    // Favoris, Mainform and Preferences are removed so each window starts as on a first run, with
    // only the language index written back.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const char *name : {"Favoris", "Mainform", "Preferences"})
        key.deleteKey(QLatin1String(name));
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), 0);   // French.ini beside the executable
    m_dir = std::make_unique<QTemporaryDir>();
    m_told.clear();
    m_asked.clear();
    m_answers.clear();
    m_opened.clear();
    m_openerWorks = true;
    // The hook records the text only; parent and icon are ignored.
    utilwin::prompts().tell = [this](QWidget *, QMessageBox::Icon, const QString &message) { m_told.append(message); };
    utilwin::prompts().ask = [this](QWidget *, const QString &question) {
        m_asked.append(question);
        // Answers are used in order, and once m_answers is empty every further question gets no,
        // e.g. {true} answers the first yes and a second no.
        return !m_answers.isEmpty() && m_answers.takeFirst();
    };
    // Records the encoded path and reports m_openerWorks as the result of the open.
    FavouritesMenu::setOpener([this](const QByteArray &path) {
        m_opened.append(path);
        return m_openerWorks;
    });
}

void tst_FavouritesMenu::cleanup()
{
    // Removes the recent-files file written by opening favourites, so no test finds entries from
    // an earlier one.
    QFile::remove(rv::platform::recentFilesPath());
}

void tst_FavouritesMenu::start(TMainform &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.startupDone());
    // The language file must be loaded, since every text() comparison depends on it.
    QVERIFY(window.languageFile());
}

bool tst_FavouritesMenu::showFolder(TMainform &window, const QString &folder, int items)
{
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
    combo->setEditText(folder);
    QTest::keyClick(combo, Qt::Key_Return);
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    // Only the folder and the row count are waited for, up to 5 s, not the end of loading.
    return QTest::qWaitFor([&] { return window.currentFolder() == folder && list->model()->rowCount() == items; }, 5000);
}

void tst_FavouritesMenu::select(TMainform &window, const QStringList &names)
{
    auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
    list->clearSelection();
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (names.contains(model->index(row, 0).data().toString()))
            list->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Waits until the selection holds one row per name; a name missing from the folder makes this
    // fail after the timeout.
    QTRY_COMPARE(list->selectionModel()->selectedRows().size(), names.size());
}

void tst_FavouritesMenu::menuShowsStoreWithGoneOnesDisabled()
{
    const QString folder = m_dir->filePath(QStringLiteral("Projets"));
    const QString gone = m_dir->filePath(QStringLiteral("parti"));
    // An '&' in the name checks that the entry text is escaped.
    const QString ampersand = m_dir->filePath(QStringLiteral("Q&R.txt"));
    touch(folder + QLatin1Char('/'));
    touch(ampersand);
    // The 'parti' favourite is never created, so it is stored but gone.
    storeFavourites({folder, gone, ampersand});
    TMainform window;
    start(window);
    const QList<QAction *> entries = favouriteEntries(window);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->text(), folder);
    QCOMPARE(entries[2]->text(), m_dir->filePath(QStringLiteral("Q&&R.txt")));   // shows one "&"
    // Only the entry for the missing 'parti' is disabled; the folder and the file both exist.
    QCOMPARE((QList<bool>{entries[0]->isEnabled(), entries[1]->isEnabled(), entries[2]->isEnabled()}),
             (QList<bool>{true, false, true}));
    auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("MenuFavoris1"));
    // The manager command is the third fixed action and stays enabled while a favourite is gone.
    QCOMPARE(menu->actions()[2]->objectName(), QStringLiteral("GererFavoris1"));
    QVERIFY(menu->actions()[2]->isEnabled());
}

void tst_FavouritesMenu::addCommands_data()
{
    QTest::addColumn<QStringList>("selected");   // in a folder holding "doc.txt", "notes.txt", "Photos/"
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("messageKey");     // the refusal, or empty when the question comes
    QTest::addColumn<QString>("stored");         // the name stored, or empty
    // Rows with a messageKey expect one told message and no question; the others expect exactly
    // one question, and the answer decides whether the name is stored.
    QTest::newRow("folder command, two items") << QStringList{"doc.txt", "Photos"} << "ActionAddFolderFavori" << true << "StrSelectUnSeulDossier" << "";
    QTest::newRow("file command, two items") << QStringList{"doc.txt", "notes.txt"} << "ActionAddFileFavori" << true << "StrSelectUnSeulFichier" << "";
    QTest::newRow("file command on a folder") << QStringList{"Photos"} << "ActionAddFileFavori" << true << "StrSelect1objet" << "";
    QTest::newRow("folder command on a file") << QStringList{"doc.txt"} << "ActionAddFolderFavori" << true << "StrSelect1dossier" << "";
    QTest::newRow("folder added on yes") << QStringList{"Photos"} << "ActionAddFolderFavori" << true << "" << "Photos";
    QTest::newRow("file added on yes") << QStringList{"doc.txt"} << "ActionAddFileFavori" << true << "" << "doc.txt";
    QTest::newRow("no adds nothing") << QStringList{"doc.txt"} << "ActionAddFileFavori" << false << "" << "";
}

void tst_FavouritesMenu::addCommands()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, command);
    QFETCH(bool, answer);
    QFETCH(QString, messageKey);
    QFETCH(QString, stored);
    // Creates the three entries of the column comment, so the folder shows three rows.
    for (const char *entry : {"doc.txt", "notes.txt", "Photos/"})
        touch(m_dir->filePath(QLatin1String(entry)));
    TMainform window;
    start(window);
    QVERIFY(showFolder(window, m_dir->path(), 3));
    select(window, selected);
    QAction *action = window.action(command);
    // Waits for the command to be enabled after the selection change, e.g. the folder command with
    // doc.txt and Photos selected must be enabled so its refusal can be shown.
    QTRY_VERIFY(action->isEnabled());
    // One answer is queued; a refusal row never uses it.
    m_answers = {answer};
    action->trigger();
    if (!messageKey.isEmpty()) {
        // The told text must be exactly the language text for the key; toLatin1 gives the char
        // pointer that text takes.
        QCOMPARE(m_told, QStringList{text(messageKey.toLatin1().constData())});
        QVERIFY(m_asked.isEmpty());
    } else {
        const bool folder = command == QLatin1String("ActionAddFolderFavori");
        const QString name = selected.first();
        // The question is the two language texts around the item name, e.g.
        // text("StrAddShortcut1") + "Photos" + text("StrAddShortcut2").
        const QString question = folder ? text("StrAddShortcut1") + name + text("StrAddShortcut2")
                                        : text("StrAjoutFileRac1") + name + text("StrAjoutFileRac2");
        QCOMPARE(m_asked, QStringList{question});
        // Since only the name is inserted, the guillemets and no-break spaces around it must come
        // from the language texts.
        QVERIFY(question.contains(QStringLiteral("«\u00a0") + name + QStringLiteral("\u00a0»")));
    }
    const QStringList expected = stored.isEmpty() ? QStringList() : QStringList{m_dir->filePath(stored)};
    // The stored value is the full path in the temporary folder, and the menu has one entry per
    // stored path.
    QCOMPARE(favouritePaths(), expected);
    QCOMPARE(favouriteEntries(window).size(), expected.size());
    if (!stored.isEmpty()) {
        // The same item again leaves the store and the menu as they were.
        m_answers = {true};
        // Yes is queued again; only that the store keeps one path and the menu one entry is
        // checked, not whether a question came.
        action->trigger();
        QCOMPARE(favouritePaths(), expected);
        QCOMPARE(favouriteEntries(window).size(), 1);
    }
}

void tst_FavouritesMenu::addingDropsGoneFavourites()
{
    // The trailing '/' makes touch create a directory; the store gets the path without it.
    const QString gone = m_dir->filePath(QStringLiteral("vieux/"));
    touch(gone);
    touch(m_dir->filePath(QStringLiteral("neuf/")));
    storeFavourites({m_dir->filePath(QStringLiteral("vieux"))});
    // Removing the folder after storing it makes the favourite a gone one at start.
    QVERIFY(QDir(gone).removeRecursively());
    TMainform window;
    start(window);
    QVERIFY(!favouriteEntries(window).value(0)->isEnabled());
    // The folder now holds only neuf, one row.
    QVERIFY(showFolder(window, m_dir->path(), 1));
    select(window, {"neuf"});
    m_answers = {true};
    QAction *add = window.action(QStringLiteral("ActionAddFolderFavori"));
    QTRY_VERIFY(add->isEnabled());
    add->trigger();
    // Adding neuf leaves it alone in the store: the gone vieux is dropped from the store and from
    // the menu.
    QCOMPARE(favouritePaths(), QStringList{m_dir->filePath(QStringLiteral("neuf"))});
    QCOMPARE(favouriteEntries(window).size(), 1);
    QVERIFY(favouriteEntries(window)[0]->isEnabled());
}

void tst_FavouritesMenu::openingAFavourite()
{
    const QString folder = m_dir->filePath(QStringLiteral("Dossier"));
    const QString file = m_dir->filePath(QStringLiteral("Q&R.txt"));
    const QString link = m_dir->filePath(QStringLiteral("lien"));
    touch(folder + QLatin1Char('/'));
    touch(file);
    // The link is stored as a favourite of its own, beside its target.
    QVERIFY(QFile::link(file, link));
    storeFavourites({folder, file, link});
    TMainform window;
    start(window);

    // A folder favourite makes the window show that folder and never calls the opener.
    favouriteEntry(window, folder)->trigger();
    QTRY_COMPARE(window.currentFolder(), folder);
    QVERIFY(m_opened.isEmpty());

    favouriteEntry(window, file)->trigger();
    favouriteEntry(window, link)->trigger();
    // File and link reach the opener as their own encoded paths; the link is not replaced by its
    // target.
    QCOMPARE(m_opened, (QList<QByteArray>{QFile::encodeName(file), QFile::encodeName(link)}));
    // Each successful open is recorded in the recent-files file, whose XML holds the file URI.
    QFile recent(rv::platform::recentFilesPath());
    QVERIFY(recent.open(QIODevice::ReadOnly));
    const QByteArray xml = recent.readAll();
    // The "&" of the name stays in the URI, as an entity in the XML.
    QVERIFY(xml.contains(rv::platform::fileUri(QFile::encodeName(file)).replace("&", "&amp;")));
    QVERIFY(xml.contains(rv::platform::fileUri(QFile::encodeName(link))));
    QVERIFY(m_told.isEmpty());

    // No application for the file: the user is told, nothing is recorded.
    recent.close();
    // Removing the file first lets the later existence check show the failed open wrote nothing.
    QVERIFY(recent.remove());
    m_openerWorks = false;
    favouriteEntry(window, file)->trigger();
    // The message is the path, a space, the language text and " 31".
    QCOMPARE(m_told, QStringList{file + QLatin1Char(' ') + text("StrNaPasPuetreLanc") + QStringLiteral(" 31")});
    QVERIFY(!QFile::exists(rv::platform::recentFilesPath()));
}

void tst_FavouritesMenu::managerRebuildsTheMenu()
{
    const QString a = m_dir->filePath(QStringLiteral("a"));
    const QString b = m_dir->filePath(QStringLiteral("b"));
    touch(a);
    touch(b);
    storeFavourites({a, b});
    TMainform window;
    start(window);
    QCOMPARE(favouriteEntries(window).size(), 2);

    // The manager: delete the first favourite, then close.
    QTimer::singleShot(0, this, [] {
        // The zero-delay timer fires inside the event loop of the manager, which is why the lambda
        // finds it as the active modal widget; its QVERIFY returns only from the lambda.
        QWidget *form = QApplication::activeModalWidget();
        QVERIFY(form && form->objectName() == QLatin1String("FormFavoris"));
        // Checking the first item and clicking BtnDelSelect deletes a; PngFermer closes the form
        // and lets trigger return.
        form->findChild<QListWidget *>(QStringLiteral("CheckListBoxShortcuts"))->item(0)->setCheckState(Qt::Checked);
        form->findChild<QPushButton *>(QStringLiteral("BtnDelSelect"))->click();
        form->findChild<QPushButton *>(QStringLiteral("PngFermer"))->click();
    });
    window.findChild<QAction *>(QStringLiteral("GererFavoris1"))->trigger();
    // Once the manager has closed, the menu holds b alone.
    QCOMPARE(favouriteEntries(window).size(), 1);
    QCOMPARE(favouriteEntries(window)[0]->data().toString(), b);
}

void tst_FavouritesMenu::importIsOfferedOnce_data()
{
    QTest::addColumn<QList<bool>>("answers");   // take the favourites, delete the file
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("fileKept");
    // "no" queues one answer because the question about the file is not asked then; m_asked must
    // match the answer count.
    QTest::newRow("no") << QList<bool>{false} << false << true;
    QTest::newRow("yes, keep the file") << QList<bool>{true, false} << true << true;
    QTest::newRow("yes, delete the file") << QList<bool>{true, true} << true << false;
}

void tst_FavouritesMenu::importIsOfferedOnce()
{
    QFETCH(QList<bool>, answers);
    QFETCH(bool, imported);
    QFETCH(bool, fileKept);
    const QString kept = m_dir->filePath(QStringLiteral("garde"));
    touch(kept);
    // mkpath makes sure the legacy file's folder exists before the file is written.
    QDir().mkpath(AppDataFolder());
    QFile ini(legacyFilePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A Favoris section with two entries, the existing 'garde' and a path that does not exist
    // here; both are imported as written, in this order.
    ini.write("[Favoris]\r\n" + QFile::encodeName(kept) + "=1\r\nC:\\Ancien=1\r\n");
    ini.close();

    m_answers = answers;
    {
        TMainform window;
        start(window);
        QCOMPARE(m_asked.size(), answers.size());
        // The first question joins three language texts with a line break and a blank line.
        QCOMPARE(m_asked[0], text("StrImportFavoris1") + QLatin1Char('\n') + text("StrImportFavoris2")
                                 + QStringLiteral("\n\n") + text("StrImportFavoris3"));
        if (answers.size() > 1)
            QVERIFY(m_asked[1].endsWith(QStringLiteral("«\u00a0ravendole.ini\u00a0»\u00a0?")));
        QCOMPARE(favouritePaths(), imported ? QStringList({kept, QStringLiteral("C:\\Ancien")}) : QStringList());
        QCOMPARE(favouriteEntries(window).size(), imported ? 2 : 0);
        window.close();
    }
    QCOMPARE(QFile::exists(legacyFilePath()), fileKept);
    // The flag is set after any answer, including no.
    QVERIFY(importQuestionAsked());

    // The next start asks nothing, whether the file is still there or not.
    m_asked.clear();
    {
        TMainform window;
        start(window);
        QVERIFY(m_asked.isEmpty());
    }
    // The legacy file is removed so the next data row starts without it.
    QFile::remove(legacyFilePath());
}

RV_TEST_MAIN(tst_FavouritesMenu)
#include "tst_favouritesmenu.moc"
