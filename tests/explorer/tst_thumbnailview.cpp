// The file list's thumbnail view in the main window: the switch and the selection it keeps or
// loses, the edge and folder preferences (and what happens when they were never stored), the
// thumbnails of the visible photos, and the cache cleaned when a file is shredded or trashed.
#include "Mainform.h"
#include "SettingsKey.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "Shredder.h"
#include "TestEnv.h"
#include "ThumbnailFiles.h"
#include "ThumbnailLoader.h"
#include "ThumbnailMaker.h"
#include "ThumbnailView.h"

#include <QAction>
#include <QComboBox>
#include <QStackedWidget>
#include <QtTest>

namespace pf = rv::platform;

namespace {

// The preferences as a test wants them: each given value written, the others removed.
void writePreferences(const QHash<QString, int> &values)
{
    // Removing the whole Preferences key first keeps values written by an earlier test or data row
    // out of this one, so afterwards only the given keys and the language index exist.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    if (key.keyExists(QStringLiteral("Preferences")))
        key.deleteKey(QStringLiteral("Preferences"));
    // The second argument asks openKey to create the key; QVERIFY here returns only from this
    // helper, so a failed open is recorded and the calling test goes on.
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), 5);   // no language file: design texts
    // Each hash entry becomes an integer value named by its key, e.g.
    // {"TrackBarVgnTaille.Position", 120} stores 120 under that name.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        key.writeInteger(it.key(), it.value());
}

// Wraps one main window; each accessor searches the form's children by object name on every call
// rather than keeping a pointer.
struct Window
{
    TMainform form;
    ShellList *list() { return form.findChild<ShellList *>(QStringLiteral("ShellList")); }
    ThumbnailView *thumbs() { return form.findChild<ThumbnailView *>(QStringLiteral("ShellListVignettes")); }
    QAction *toggle() { return form.action(QStringLiteral("ActionBoutonVignettes")); }

    // Must run before show, select or the toggle are used: it waits for the window to be exposed,
    // then up to 10 s for the form to report its start-up done, and returns false if either wait
    // fails.
    bool start()
    {
        form.show();
        return QTest::qWaitForWindowExposed(&form) && QTest::qWaitFor([this] { return form.startupDone(); }, 10000);
    }

    // Shows 'folder' the way a user types it in the path combo.
    bool show(const QString &folder, int rows)
    {
        auto *combo = form.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
        combo->setEditText(folder);
        // Return commits the edited text through the combo itself rather than through a direct
        // call on the form.
        QTest::keyClick(combo, Qt::Key_Return);
        // Ready only when all three hold at once within 5 s: the form's folder equals the typed
        // path, the model has 'rows' rows, and loading has finished; a matching row count while
        // still loading does not count.
        return QTest::qWaitFor([&] {
            return form.currentFolder() == folder && list()->model()->rowCount() == rows && !list()->listModel()->isLoading();
        }, 5000);
    }

    // Replaces the selection with the rows whose display text is in 'names'; names not found are
    // ignored, and Rows selects whole rows.
    void select(const QStringList &names)
    {
        list()->clearSelection();
        const ShellListModel *model = list()->listModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (names.contains(model->item(row).display))
                list()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Reads the selection through the list's selectionList rather than the selection model, keeps
    // only file names and sorts them, so the result compares with the sorted expected lists
    // whatever the row order.
    QStringList selected()
    {
        QStringList names;
        for (const SelectionItem &item : list()->selectionList())
            names.append(QFileInfo(item.path).fileName());
        names.sort();
        return names;
    }

    // The folder rows the thumbnail view hides.
    int hiddenFolders()
    {
        int hidden = 0;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            hidden += list()->listModel()->isFolder(row) && thumbs()->isRowHidden(row);
        return hidden;
    }
};

// Builds the folder under the sandbox home: a name ending in '/' becomes a subfolder, a .jpg a
// 1200×600 solid image, anything else an empty file; the path is returned without a trailing
// slash.
QString makeFolder(const QString &name, const QStringList &entries)
{
    const QString folder = rvtest::sandbox().path() + QStringLiteral("/home/") + name;
    QDir().mkpath(folder);
    for (const QString &entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(folder + QLatin1Char('/') + entry);
        else if (entry.endsWith(QStringLiteral(".jpg"))) {
            // The 2:1 shape is what a 100-pixel edge turns into the 100×50 thumbnail checked in
            // visiblePhotosGetThumbnails.
            QImage image(1200, 600, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(folder + QLatin1Char('/') + entry);
        } else {
            // Opening with WriteOnly creates the empty file; the temporary QFile closes it at the
            // end of the statement.
            QFile(folder + QLatin1Char('/') + entry).open(QIODevice::WriteOnly);
        }
    }
    return folder;
}

} // namespace

// Each test writes its preferences before building a TMainform, since the form reads at least the
// edge while starting.
class TestThumbnailView : public QObject
{
    Q_OBJECT
private slots:
    // Clearing per test function keeps a settings error from one test out of the next one's
    // checks.
    void init() { m_errors.clear(); }
    void initTestCase()
    {
        // Every message the settings layer reports is appended here, so tests can compare the
        // exact text or require none.
        setSettingsErrorSink([this](const QString &message) { m_errors.append(message); });
    }

    void switchKeepsOrLosesSelection_data();
    void switchKeepsOrLosesSelection();
    void missingPreferencesShowErrorAndTenPixels();
    void foldersLeftOut_data();
    void foldersLeftOut();
    void preferencesAppliedToOpenView();
    void visiblePhotosGetThumbnails();
    void shreddedOrTrashedFileLeavesNoThumbnail();

private:
    QStringList m_errors;
};

// keep is stored as CheckGarderSelection.Checked; expected is the sorted selection after each
// switch, the three names with 1 and nothing with 0.
void TestThumbnailView::switchKeepsOrLosesSelection_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("expected");
    const QStringList three{"b.txt", "d.txt", "e.txt"};
    QTest::newRow("kept") << 1 << three;
    QTest::newRow("lost") << 0 << QStringList();
}

void TestThumbnailView::switchKeepsOrLosesSelection()
{
    QFETCH(int, keep);
    QFETCH(QStringList, expected);
    // All three values are stored, so the switch has nothing missing to report, which the final
    // m_errors check relies on.
    writePreferences({{"CheckGarderSelection.Checked", keep}, {"TrackBarVgnTaille.Position", 120},
                      {"CheckVgnImages.Checked", 0}});
    Window w;
    QVERIFY(w.start());
    // The row's value goes into the folder name (sel1, sel0), so the two rows use separate
    // folders.
    const QString folder = makeFolder(QStringLiteral("sel%1").arg(keep),
                                      {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"});
    QVERIFY(w.show(folder, 6));
    w.select({"b.txt", "d.txt", "e.txt"});
    QCOMPARE(w.selected().size(), 3);

    // Triggering the action checks it and makes the stacked widget show the thumbnail view at the
    // stored edge of 120.
    w.toggle()->trigger();
    QVERIFY(w.toggle()->isChecked());
    QVERIFY(w.form.thumbnailsShown());
    QCOMPARE(w.form.findChild<QStackedWidget *>(QStringLiteral("PileListe"))->currentWidget(), w.thumbs());
    QCOMPARE(w.thumbs()->edge(), 120);
    QCOMPARE(w.selected(), expected);
    // ListBusy is a static of TMainform and must be false again once the switch has returned.
    QVERIFY(!TMainform::ListBusy);

    // And back to the list.
    w.select({"b.txt", "d.txt", "e.txt"});
    w.toggle()->trigger();
    QVERIFY(!w.form.thumbnailsShown());
    QCOMPARE(w.form.findChild<QStackedWidget *>(QStringLiteral("PileListe"))->currentWidget(), w.list());
    QCOMPARE(w.selected(), expected);
    QVERIFY(m_errors.isEmpty());
}

void TestThumbnailView::missingPreferencesShowErrorAndTenPixels()
{
    // The preferences window was never closed: neither value is stored.
    writePreferences({});
    Window w;
    QVERIFY(w.start());
    const QString folder = makeFolder(QStringLiteral("nopref"), {"x.txt", "y.txt"});
    QVERIFY(w.show(folder, 2));
    w.select({"x.txt"});
    // Messages from start-up and from showing the folder are dropped, so the comparison sees only
    // what the switch reports.
    m_errors.clear();
    w.toggle()->trigger();
    // Exactly one message with this text; the edge falls back to 10, and with the keep preference
    // absent the selection is dropped.
    QCOMPARE(m_errors, QStringList{QStringLiteral("Erreur de lecture du registre")});
    QCOMPARE(w.thumbs()->edge(), 10);
    QVERIFY(w.selected().isEmpty());
    QVERIFY(!TMainform::ListBusy);
}

void TestThumbnailView::foldersLeftOut_data()
{
    QTest::addColumn<int>("stored");   // -1: absent
    QTest::addColumn<int>("hidden");
    // An absent CheckVgnImages.Checked behaves like 1: both subfolders are hidden.
    QTest::newRow("absent") << -1 << 2;
    QTest::newRow("checked") << 1 << 2;
    QTest::newRow("unchecked") << 0 << 0;
}

void TestThumbnailView::foldersLeftOut()
{
    QFETCH(int, stored);
    QFETCH(int, hidden);
    // Keep-selection is on and the edge stored, so only the folder setting varies and any
    // selection loss comes from hiding.
    QHash<QString, int> prefs{{"CheckGarderSelection.Checked", 1}, {"TrackBarVgnTaille.Position", 60}};
    if (stored >= 0)
        prefs.insert(QStringLiteral("CheckVgnImages.Checked"), stored);
    writePreferences(prefs);
    Window w;
    QVERIFY(w.start());
    // The suffix keeps the rows apart: folders-1, folders1, folders0.
    const QString folder = makeFolder(QStringLiteral("folders%1").arg(stored), {"sub1/", "sub2/", "p.txt"});
    QVERIFY(w.show(folder, 3));
    // A selected folder that the thumbnails leave out is not selected there.
    w.select({"sub1", "p.txt"});
    w.toggle()->trigger();
    // QTRY_COMPARE retries for a while, so the rows may be hidden after trigger has returned.
    QTRY_COMPARE(w.hiddenFolders(), hidden);
    // With folders hidden, sub1 leaves the selection even though keep-selection is on; otherwise
    // both names stay, sorted.
    const QStringList expected = hidden ? QStringList{"p.txt"} : QStringList{"p.txt", "sub1"};
    QCOMPARE(w.selected(), expected);
    // A refresh of the folder keeps them out.
    QDir().mkpath(folder + QStringLiteral("/sub3"));
    // refresh re-reads the folder, and the new sub3 must be hidden too, giving 3 when hiding is
    // on.
    w.list()->refresh();
    QTRY_COMPARE(w.list()->model()->rowCount(), 4);
    QTRY_COMPARE(w.hiddenFolders(), hidden ? 3 : 0);
    // The report view shows every folder.
    w.toggle()->trigger();
    QVERIFY(w.list()->isVisible());
}

void TestThumbnailView::preferencesAppliedToOpenView()
{
    // Keep-selection off, edge 80, folders hidden; the edge is compared right after start, before
    // any folder is shown.
    writePreferences({{"CheckGarderSelection.Checked", 0}, {"TrackBarVgnTaille.Position", 80},
                      {"CheckVgnImages.Checked", 1}});
    Window w;
    QVERIFY(w.start());
    QCOMPARE(w.thumbs()->edge(), 80);   // read at start
    const QString folder = makeFolder(QStringLiteral("apply"), {"d/", "f.txt"});
    QVERIFY(w.show(folder, 2));
    w.toggle()->trigger();
    QTRY_COMPARE(w.hiddenFolders(), 1);
    // The stored values change under the running form; after applyThumbnailPreferences the edge,
    // the 200×200 icon size and the shown folder row are checked at once, without retrying.
    writePreferences({{"TrackBarVgnTaille.Position", 200}, {"CheckVgnImages.Checked", 0}});
    w.form.applyThumbnailPreferences();
    QCOMPARE(w.thumbs()->edge(), 200);
    QCOMPARE(w.thumbs()->iconSize(), QSize(200, 200));
    QCOMPARE(w.hiddenFolders(), 0);
    QVERIFY(m_errors.isEmpty());
}

void TestThumbnailView::visiblePhotosGetThumbnails()
{
    writePreferences({{"CheckGarderSelection.Checked", 0}, {"TrackBarVgnTaille.Position", 100},
                      {"CheckVgnImages.Checked", 1}});
    Window w;
    QVERIFY(w.start());
    // Three photos and one text file; only the .jpg rows are waited for.
    const QString folder = makeFolder(QStringLiteral("photos"), {"p1.jpg", "p2.jpg", "p3.jpg", "notes.txt"});
    QVERIFY(w.show(folder, 4));
    w.toggle()->trigger();
    const ShellListModel *model = w.list()->listModel();
    // Painting asks for them; the workers make them and write them to the shared cache.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->item(row).display.endsWith(QStringLiteral(".jpg"))
                && w.thumbs()->loader()->thumbnail(model->nativeFilePath(row), model->item(row).mtimeNs).isNull())
                return false;
        }
        return true;
    }(), 10000);
    const int row = model->rowOfName("p2.jpg");
    const QImage thumb = w.thumbs()->loader()->thumbnail(model->nativeFilePath(row), model->item(row).mtimeNs);
    // 1200×600 scaled to the 100-pixel edge keeps the 2:1 ratio: 100×50.
    QCOMPARE(thumb.size(), QSize(100, 50));
    // The thumbnail must also exist on disk at the Normal flavor path derived from the file's URI.
    QVERIFY(QFile::exists(QFile::decodeName(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, pf::fileUri(model->nativeFilePath(row))))));
}

void TestThumbnailView::shreddedOrTrashedFileLeavesNoThumbnail()
{
    writePreferences({{"CheckGarderSelection.Checked", 0}, {"TrackBarVgnTaille.Position", 100}});
    const QString folder = makeFolder(QStringLiteral("gone"), {"shred.jpg", "trash.jpg", "keep.jpg"});
    // The maker fills the cache on its own, before any window exists.
    const ThumbnailMaker maker(nullptr);
    const auto cached = [&](const QString &name) {
        const QByteArray uri = pf::fileUri(QFile::encodeName(folder + QLatin1Char('/') + name));
        return QFile::exists(QFile::decodeName(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, uri)))
               || QFile::exists(QFile::decodeName(pf::thumbnailPath(pf::ThumbnailFlavor::Large, uri)));
    };
    for (const QString &name : QStringList{"shred.jpg", "trash.jpg", "keep.jpg"}) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        // Edges 100 and 200 are both requested and must be newly made; cached then accepts a file
        // in either the Normal or the Large flavor.
        QCOMPARE(maker.obtain(path, 100).source, ThumbnailOutcome::Made);
        QCOMPARE(maker.obtain(path, 200).source, ThumbnailOutcome::Made);
        QVERIFY(cached(name));
    }

    TShredder shredder;
    // smZero is set as the method; only the removal of the file and of its cached thumbnails is
    // checked afterwards.
    shredder.IntMethod = smZero;
    shredder.DestroyFileOrDir(folder + QStringLiteral("/shred.jpg"), true);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/shred.jpg")));
    QVERIFY(!cached(QStringLiteral("shred.jpg")));

    Window w;
    QVERIFY(w.start());
    // Two rows, since shred.jpg is already gone: trash.jpg and keep.jpg.
    QVERIFY(w.show(folder, 2));
    // Any failure of the deletion comes back in the returned list, which QVERIFY2 prints.
    w.list()->setShowErrorMessages(false);
    // The trashed file must leave the folder and the cache, while keep.jpg's thumbnails stay as
    // the control.
    const QStringList errors = w.list()->deleteItems({SelectionItem(folder + QStringLiteral("/trash.jpg"), false,
                                                                    QFile::encodeName(folder + QStringLiteral("/trash.jpg")))}, false);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/trash.jpg")));
    QVERIFY(!cached(QStringLiteral("trash.jpg")));
    QVERIFY(cached(QStringLiteral("keep.jpg")));
}

RV_TEST_MAIN(TestThumbnailView)
#include "tst_thumbnailview.moc"
