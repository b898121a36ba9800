// The places of the folder tree (home, the user's folders, the trash, the volumes by label)
// and the trash shown in the list's stead: listed, put back, deleted for good.
#include "DirReader.h"
#include "Fixture.h"
#include "FolderTreeModel.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "Mainform.h"
#include "Places.h"
#include "SettingsKey.h"
#include "ShellTree.h"
#include "TestEnv.h"
#include "Trash.h"
#include "TrashList.h"
#include "TrashListModel.h"
#include "UserDirs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

using namespace rv::platform;

namespace {

// Points HOME at a fresh folder and writes the user-dirs file ("$HOME" stands for it) for the
// life of the object.
class TestHome
{
public:
    // m_config is taken from configHome() in the initializer list, before HOME is pointed at the
    // new folder, so it is the path as it stood before the change.
    explicit TestHome(const QString &userDirs = {})
        : m_oldHome(qgetenv("HOME")), m_config(configHome() + QStringLiteral("/user-dirs.dirs"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // An earlier user-dirs file is always removed; a null string then writes none, whereas an
        // empty but non-null string writes an empty file.
        QFile::remove(m_config);
        if (!userDirs.isNull()) {
            QFile file(m_config);
            if (file.open(QIODevice::WriteOnly))
                file.write(userDirs.toUtf8());
        }
    }
    // Removes the written file and restores the old HOME; m_dir is destroyed after this body and
    // takes the temporary home folder with it.
    ~TestHome()
    {
        QFile::remove(m_config);
        qputenv("HOME", m_oldHome);
    }
    QString path() const { return m_dir.path(); }
    // An empty relative path gives the home folder itself.
    QByteArray native(const QString &relative = {}) const
    {
        return nativePath(relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative));
    }
    void make(const QStringList &folders) const
    {
        for (const QString &folder : folders)
            QDir().mkpath(m_dir.filePath(folder));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QString m_config;
};

// reachPath() may answer at once or start a walk; isReaching() tells which. The spy is created
// before the call so a signal sent during it is not lost, and an invalid index is returned after
// five seconds without one.
QModelIndex reach(FolderTreeModel &model, const QByteArray &path, const QByteArray &within = {})
{
    QSignalSpy reached(&model, &FolderTreeModel::pathReached);
    const QModelIndex index = model.reachPath(path, within);
    if (!model.isReaching(path))
        return index;
    if (!reached.wait(5000))
        return {};
    // Takes the index from the last pathReached emission, its second argument.
    return reached.last().at(1).value<QModelIndex>();
}

QList<QByteArray> topPaths(const FolderTreeModel &model)
{
    QList<QByteArray> paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths.append(model.nativePath(model.index(row, 0)));
    return paths;
}

bool writeFile(const QByteArray &path, const QByteArray &content)
{
    QFile file(QFile::decodeName(path));
    // True only if the file opened and all of the content was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the name column's display text and returns the first matching row, or -1 when none
// matches.
int rowNamed(const TrashListModel &model, const QString &name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, TrashListModel::NameColumn).data().toString() == name)
            return row;
    }
    return -1;
}

// Removes the whole home trash folder, so each test starts from an empty trash.
void clearTrash()
{
    QDir(QFile::decodeName(homeTrashFolder())).removeRecursively();
}

// The file's order differs from the program's order of places; the Modèles and Public entries are
// expected to give no place even when those folders exist.
const char kAllSix[] = "# written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                       "XDG_TEMPLATES_DIR=\"$HOME/Modèles\"\n"
                       "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                       "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n";

} // namespace

class tst_Places : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Drops any language file loaded by a test and empties the trash, so later tests see the
        // built-in names and no leftover entries.
        setAppLanguageFile(nullptr);
        clearTrash();
    }

    // Which places the user-dirs file gives: "KEY=relative path" each, home first, then the
    // program's own order whatever the file's order.
    void placesFromUserDirs_data()
    {
        QTest::addColumn<QString>("userDirs");   // null: no file at all
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("expected");
        const QStringList allFolders{"Bureau", "Musique", "Téléchargements", "Modèles", "Public", "Documents", "Images", "Vidéos"};
        // Without a file, only the Desktop folder is looked for, under that default name.
        QTest::newRow("no file, no Desktop") << QString() << QStringList{} << QStringList{"PlaceDossierPersonnel="};
        QTest::newRow("no file, Desktop by default") << QString() << QStringList{"Desktop"}
                                                     << QStringList{"PlaceDossierPersonnel=", "PlaceBureau=Desktop"};
        QTest::newRow("all six, in the program's order")
            << QString::fromUtf8(kAllSix) << allFolders
            << QStringList{"PlaceDossierPersonnel=", "PlaceDocuments=Documents", "PlaceTelechargements=Téléchargements",
                           "PlaceImages=Images", "PlaceMusique=Musique", "PlaceVideos=Vidéos", "PlaceBureau=Bureau"};
        QTest::newRow("folders that do not exist are left out")
            << QString::fromUtf8(kAllSix) << QStringList{"Musique", "Vidéos"}
            << QStringList{"PlaceDossierPersonnel=", "PlaceMusique=Musique", "PlaceVideos=Vidéos"};
        // Both "$HOME/" and "$HOME" name the home folder itself and give no place.
        QTest::newRow("a folder set to the home folder means not set")
            << QStringLiteral("XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n") << QStringList{}
            << QStringList{"PlaceDossierPersonnel="};
        // Download comes before Desktop in the program's order, so the folder shows once, as
        // Téléchargements.
        QTest::newRow("two names for one folder show it once")
            << QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Stuff\"\nXDG_DOWNLOAD_DIR=\"$HOME/Stuff\"\n") << QStringList{"Stuff"}
            << QStringList{"PlaceDossierPersonnel=", "PlaceTelechargements=Stuff"};
        QTest::newRow("names in another language keep their role")
            << QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n")
            << QStringList{"My Papers", "Photos"}
            << QStringList{"PlaceDossierPersonnel=", "PlaceDocuments=My Papers", "PlaceImages=Photos"};
    }
    void placesFromUserDirs()
    {
        QFETCH(QString, userDirs);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, expected);
        TestHome home(userDirs);
        home.make(folders);
        QStringList found;
        for (const Place &place : userPlaces()) {
            // Each place must lie under the test home; mid() strips the home path and its slash,
            // leaving an empty name for home itself, hence "PlaceDossierPersonnel=".
            QVERIFY(place.path.startsWith(home.native()));
            found.append(QLatin1String(place.key) + QLatin1Char('=')
                         + displayName(place.path.mid(home.native().size() + 1)));
        }
        QCOMPARE(found, expected);
    }

    // The top of the tree: places, the other volumes, the trash, "/" last; the places are
    // named by the language file, and none of them can be renamed.
    void treeShowsThePlacesAboveTheRoot()
    {
        TestHome home(QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"));
        home.make({"Docs"});
        FolderTreeModel model;
        const QList<QByteArray> top = topPaths(model);
        // At least home, Docs, the trash and "/"; other volumes may sit between them, depending on
        // the machine.
        QVERIFY(top.size() >= 4);
        QCOMPARE(top.at(0), home.native());
        QCOMPARE(top.at(1), home.native("Docs"));
        QCOMPARE(top.at(top.size() - 2), kTrashPlace);
        QCOMPARE(top.last(), QByteArray("/"));
        // "/" maps to the last top row, not to a place.
        QCOMPARE(model.indexForPath("/"), model.index(top.size() - 1, 0));
        // A place's own path shows as that place; a folder below it, under its volume.
        QCOMPARE(reach(model, home.native("Docs")), model.index(1, 0));
        QCOMPARE(reach(model, home.native()), model.index(0, 0));
        const QModelIndex trash = model.index(top.size() - 2, 0);
        QVERIFY(model.isTrash(trash));
        // The trash row has no children and nothing to fetch, and its path is not a real folder.
        QVERIFY(!model.hasChildren(trash));
        QVERIFY(!model.canFetchMore(trash));
        QVERIFY(!isDirectory(kTrashPlace));
        for (int row : {0, 1, int(top.size()) - 2})
            QVERIFY(!(model.flags(model.index(row, 0)) & Qt::ItemIsEditable));
        // With no language file the built-in French names show; after the English file is set, the
        // same indexes give the new names without rebuilding the model.
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Dossier personnel"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Documents"));
        QCOMPARE(trash.data().toString(), QStringLiteral("Corbeille"));
        // The tooltip gives the full path even where the label is a place name.
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), home.path() + QStringLiteral("/Docs"));

        LanguageFile english;
        QVERIFY(english.load(QStringLiteral(RV_LANG_DIR "/English.ini")));
        setAppLanguageFile(&english);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Home"));
        QCOMPARE(trash.data().toString(), QStringLiteral("Trash"));
    }

    // A place is a branch of full paths: a choice inside it stays there, the same folder is
    // found under "/" otherwise, and a change or a rename reaches both.
    void placeBranchesHoldFullPaths()
    {
        TestHome home(QStringLiteral("XDG_MUSIC_DIR=\"$HOME/Music\"\n"));
        home.make({"Music/jazz/live", "Music/rock"});
        FolderTreeModel model;
        const QByteArray music = home.native("Music");
        // Passing the place as the branch keeps the walk inside it, so the result's parent is the
        // Music row, the second top row.
        const QPersistentModelIndex inPlace = reach(model, music + "/jazz", music);
        QVERIFY(inPlace.isValid());
        QCOMPARE(model.placeOf(inPlace), music);
        QCOMPARE(model.nativePath(inPlace), music + "/jazz");
        QCOMPARE(inPlace.parent(), model.index(1, 0));

        // Without a branch, the same folder is reached under "/" as a distinct index with no
        // place, and indexForPath() returns that one.
        const QPersistentModelIndex underRoot = reach(model, music + "/jazz");
        QVERIFY(underRoot.isValid());
        QVERIFY(underRoot != inPlace);
        QVERIFY(model.placeOf(underRoot).isEmpty());
        QCOMPARE(model.indexForPath(music + "/jazz"), QModelIndex(underRoot));

        model.fetchMore(inPlace);
        model.fetchMore(underRoot);
        // Both branches list the one subfolder, live.
        QTRY_COMPARE(model.rowCount(inPlace), 1);
        QTRY_COMPARE(model.rowCount(underRoot), 1);
        home.make({"Music/jazz/studio"});
        // One refresh of the path is expected to update both branches.
        model.refreshPath(music + "/jazz");
        QTRY_COMPARE(model.rowCount(inPlace), 2);
        QTRY_COMPARE(model.rowCount(underRoot), 2);

        // A rename made in the place branch shows in the branch under "/" too, and the full path
        // follows the new name.
        QVERIFY(model.setData(model.index(0, 0, inPlace), QStringLiteral("concerts")));
        QTRY_COMPARE(model.index(0, 0, underRoot).data().toString(), QStringLiteral("concerts"));
        QTRY_COMPARE(model.index(0, 0, inPlace).data().toString(), QStringLiteral("concerts"));
        QCOMPARE(model.nativePath(model.index(0, 0, inPlace)), music + "/jazz/concerts");
    }

    // The trash's entries with their original places and dates; one put back, one deleted.
    void trashListedRestoredAndDeleted()
    {
        // Made under the home folder, so the trashed items are expected in homeTrashFolder().
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/trash-XXXXXX"));
        const QByteArray root = nativePath(dir.path());
        fixture::make(root, {"docs/", "album/", "album/photo:3"});
        QVERIFY(writeFile(root + "/docs/letter.txt", "dear"));
        QVERIFY(writeFile(root + "/notes.txt", "12345"));
        for (const char *item : {"docs/letter.txt", "album", "notes.txt"})
            QCOMPARE(moveToTrashNative(joinPath(root, item)), QString());

        TrashListModel model;
        // Only the home trash is read, so entries in other trash folders add no rows.
        model.setTrashFolders({homeTrashFolder()});
        QSignalSpy loaded(&model, &TrashListModel::loaded);
        model.reload();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(model.rowCount(), 3);
        const int letter = rowNamed(model, QStringLiteral("letter.txt"));
        QVERIFY(letter >= 0 && rowNamed(model, QStringLiteral("album")) >= 0);
        QCOMPARE(model.index(letter, TrashListModel::OriginColumn).data().toString(), dir.path() + QStringLiteral("/docs"));
        // The deletion column starts with today's date as dd/MM/yyyy; left(10) drops anything
        // after it.
        QCOMPARE(model.index(letter, TrashListModel::DeletedColumn).data().toString().left(10),
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // 4 is the size of "dear".
        QCOMPARE(model.index(letter, TrashListModel::SizeColumn).data().toString(), FormatSize(4));

        // The letter's place is taken meanwhile: refused, kept in the trash.
        QVERIFY(writeFile(root + "/docs/letter.txt", "newer"));
        QSignalSpy finished(&model, &TrashListModel::finished);
        // The restore is refused because docs/letter.txt exists again: finished carries one
        // message, the model reloads with all three rows, and the new file is not overwritten.
        QVERIFY(model.restoreRows({letter}));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.last().at(0).toStringList().size(), 1);
        // Both finished and loaded are awaited, since the reload follows the end of the job.
        QVERIFY(loaded.wait(5000));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(readFile(root + "/docs/letter.txt"), QByteArray("newer"));

        QVERIFY(model.restoreRows({rowNamed(model, QStringLiteral("album"))}));
        QVERIFY(finished.wait(5000));
        QVERIFY(finished.last().at(0).toStringList().isEmpty());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(model.rowCount(), 2);
        // The folder comes back with its content.
        QVERIFY(fixture::exists(root + "/album/photo"));

        QVERIFY(model.deleteRows({rowNamed(model, QStringLiteral("notes.txt"))}));
        QVERIFY(finished.wait(5000));
        QVERIFY(finished.last().at(0).toStringList().isEmpty());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!fixture::exists(root + "/notes.txt"));
        const auto left = trashEntries({homeTrashFolder()});
        QCOMPARE(left.size(), 1);
        // Only the letter is left in the trash, still with its original path.
        QCOMPARE(left.first().originalPath, root + "/docs/letter.txt");
    }

    // In the window: the tree's trash takes the list's place, its menu puts an entry back,
    // and a folder chosen again brings the list back with its commands.
    void windowShowsTheTrashInTheListsPlace()
    {
        {
            SettingsKey key(SettingsKey::Access::ReadWrite);
            QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
            // Written before the window is built, so it starts with the design texts, such as
            // "Corbeille" in the path box.
            key.writeInteger(QStringLiteral("FnumLangue"), 5);   // no language file: design texts
        }
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/window-XXXXXX"));
        const QByteArray root = nativePath(dir.path());
        QVERIFY(writeFile(root + "/kept.txt", "kept"));
        QCOMPARE(moveToTrashNative(root + "/kept.txt"), QString());

        TMainform window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.startupDone());
        auto *tree = window.findChild<ShellTree *>(QStringLiteral("ShellTree"));
        auto *list = window.findChild<QTableView *>(QStringLiteral("ShellList"));
        auto *trash = window.findChild<TrashList *>(QStringLiteral("ListeCorbeille"));
        auto *combo = window.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
        QVERIFY(tree && list && trash && combo);
        // Set after start-up so the trash list reads only the home trash.
        trash->trashModel()->setTrashFolders({homeTrashFolder()});
        QVERIFY(!trash->isVisible());
        QTRY_VERIFY(!window.currentFolder().isEmpty());
        // The folder shown at start; choosing the trash is expected to leave it as the current
        // folder.
        const QString shown = window.currentFolder();

        FolderTreeModel *model = tree->treeModel();
        QModelIndex trashIndex;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->isTrash(model->index(row, 0)))
                trashIndex = model->index(row, 0);
        }
        QVERIFY(trashIndex.isValid());
        // Choosing the trash in the tree swaps the two views at once, so the checks below do not
        // wait.
        tree->setCurrentIndex(trashIndex);
        QVERIFY(trash->isVisible());
        QVERIFY(!list->isVisible());
        QCOMPARE(combo->currentText(), QStringLiteral("Corbeille"));
        QCOMPARE(window.currentFolder(), shown);   // the commands still know the folder left
        // Commands that act on a folder or its list are disabled while the trash is shown.
        for (const char *name : {"ActionColler", "ActionNouveauDossier", "ActionNouveauFichier", "ActionCopier", "ActionListeSelection"})
            QVERIFY2(!window.action(QLatin1String(name))->isEnabled(), name);
        QTRY_COMPARE(trash->trashModel()->rowCount(), 1);

        trash->view()->selectRow(0);
        // The caller owns the returned menu; unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(trash->createContextMenu(&window));
        QAction *restore = menu->findChild<QAction *>(QStringLiteral("MenuRestaurer"));
        QVERIFY(restore && restore->isEnabled());
        QVERIFY(menu->findChild<QAction *>(QStringLiteral("MenuSupprimerDefinitivement")));
        restore->trigger();
        // QTRY because the restore runs as a job and the model reloads after it.
        QTRY_COMPARE(readFile(root + "/kept.txt"), QByteArray("kept"));
        QTRY_COMPARE(trash->trashModel()->rowCount(), 0);
        trash->view()->clearSelection();
        std::unique_ptr<QMenu> empty(trash->createContextMenu(&window));
        // With no selection, the restore item is present but disabled.
        QVERIFY(!empty->findChild<QAction *>(QStringLiteral("MenuRestaurer"))->isEnabled());

        // "Précédent" from the trash is the folder shown before it, not the one before that.
        QAction *back = window.action(QStringLiteral("ActionDeplacePrecedent"));
        // Going back leaves the trash for the folder shown before it; the tree's selection follows
        // a little later.
        QVERIFY(back->isEnabled());
        back->trigger();
        QVERIFY(list->isVisible());
        QVERIFY(!trash->isVisible());
        QCOMPARE(window.currentFolder(), shown);
        QTRY_COMPARE(tree->selectedPath(), nativePath(shown));

        // Back to the folder shown before, chosen in the tree: the link does not move, the
        // list comes back all the same.
        tree->setCurrentIndex(trashIndex);
        QVERIFY(trash->isVisible());
        const QModelIndex homeIndex = model->index(0, 0);
        QCOMPARE(model->path(homeIndex), shown);
        tree->setCurrentIndex(homeIndex);
        QVERIFY(list->isVisible());
        QVERIFY(!trash->isVisible());
        QCOMPARE(combo->currentText(), shown);

        // Then to another folder, typed in the path box.
        combo->setEditText(dir.path());
        // Return in the path box's editor is what opens the typed folder.
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(window.currentFolder(), dir.path());
        QVERIFY(list->isVisible());
        QVERIFY(!trash->isVisible());
        QVERIFY(window.action(QStringLiteral("ActionNouveauDossier"))->isEnabled());
        // The one row is kept.txt, put back from the trash earlier.
        QTRY_COMPARE(list->model()->rowCount(), 1);
    }
};

RV_TEST_MAIN(tst_Places)
#include "tst_places.moc"
