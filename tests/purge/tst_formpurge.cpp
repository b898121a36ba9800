// The purge window under the test's own home: the built-in entries found once and kept, every
// check mark kept for the next opening, the user's folders added, removed and gone missing, a
// preview then a purge through the window, and the result lines.
#include "Controls.h"
#include "FormPurge.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "PurgeLineModel.h"
#include "SettingsKey.h"
#include "TestEnv.h"
#include "Trash.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// Test class for the purge window: every folder it makes lies under m_root, and the folder chooser
// of each window it opens answers with m_chosen.
class tst_FormPurge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void firstOpeningFindsAndStoresCandidates();
    void singleMarksAreKept();
    void userFoldersAddedRemovedAndMissing();
    void previewThenPurge();
    void closedDuringARun();
    void resultLines_data();
    void resultLines();

private:
    // Builds a path under the temporary root, e.g. folder("cache") is the root path followed by
    // "/cache".
    QString folder(const QString &name) const { return m_root.filePath(name); }
    std::unique_ptr<TFormPurge> open(const QStringList &candidates = {});

    // Temporary folder holding every folder and file the tests create; QTemporaryDir removes it
    // with the test object.
    QTemporaryDir m_root;
    // Parsed once in initTestCase and installed as the application's language file, so the labels
    // compared below carry these texts.
    LanguageFile m_language;
    QString m_chosen;   // what the folder chooser answers
};

namespace {

using rvtest::child;

// The form's check list, found by its object name.
QListWidget *checkList(TFormPurge *form)
{
    return child<QListWidget>(form, "CheckListASupprimer");
}

// The texts of the check list, "[x] " or "[ ] " before each entry, "-" for a disabled one;
// headings as they are.
QStringList listState(TFormPurge *form)
{
    QStringList state;
    QListWidget *list = checkList(form);
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        // Items without the user-checkable flag are the headings, recorded as their bare text.
        if (!(item->flags() & Qt::ItemIsUserCheckable)) {
            state << item->text();
            continue;
        }
        const QString mark = item->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        // A disabled item gets "-" before its mark, e.g. a missing unchecked folder /x reads "-[ ]
        // /x".
        state << ((item->flags() & Qt::ItemIsEnabled) ? QString() : QStringLiteral("-")) + mark + item->text();
    }
    return state;
}

QListWidgetItem *itemOf(TFormPurge *form, const QString &text)
{
    const QList<QListWidgetItem *> found = checkList(form)->findItems(text, Qt::MatchExactly);
    // qFatal aborts the whole run, not just the current test, when the text matches no item or
    // more than one.
    if (found.size() != 1)
        qFatal("no single item %s", qPrintable(text));
    return found.first();
}

// Reads a settings key's value names with their booleans; the tests compare these lists in order.
QList<QPair<QString, bool>> stored(const QString &keyName)
{
    QList<QPair<QString, bool>> marks;
    SettingsKey key(SettingsKey::Access::ReadOnly);
    // A key that cannot be opened, as after init deletes it, yields an empty list.
    if (!key.openKey(keyName, false))
        return marks;
    for (const QString &name : key.valueNames())
        marks.append({name, key.readBool(name)});
    return marks;
}

// Creates the parent folders, then a file of 'size' bytes of 'x'.
void write(const QString &path, int size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Inside this void helper a failed QVERIFY only returns from the helper; the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Polls until the form reports no run in progress, for up to 20000 ms; false means it timed out.
bool waitIdle(TFormPurge *form)
{
    return QTest::qWaitFor([form] { return !form->isRunning(); }, 20000);
}

// Sets the check mark of an item as a click on its box does.
void setMark(TFormPurge *form, const QString &text, bool checked)
{
    // A mark change can set the form working, so the helper waits for it to be idle before the
    // test's next step.
    itemOf(form, text)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    QVERIFY(waitIdle(form));
}

} // namespace

void tst_FormPurge::initTestCase()
{
    // The root must exist before folder() is used.
    QVERIFY(m_root.isValid());
    // The expected strings in the tests are built from these texts, so changing one here means
    // changing them as well.
    m_language.parse(QStringLiteral(
        "[FormPurge]\nStrCorbeille=Corbeille\nStrDossiersPredefinis=Prédéfinis\nStrDossiersUtilisateur=Utilisateur\n"
        "StrSupprime=\") supprimé\"\nStrImpossible=impossible\nStrTermine1=\"Supprimés : \"\n"
        "StrTermine2=Libéré sur les partitions :\nStrTermine3=Libéré sur la partition :\n"
        "StrTermine4=À libérer sur les partitions :\nStrTermine5=À libérer sur la partition :\n"
        "StrPartition=(Partition :\nStrPartitions=(Partitions :\nStrCorbeilleB=\")  Corbeille : \"\n"
        "StrAuncunEspaceRecup=Aucun espace récupéré.\n"
        "[FenetrePrincipale]\nStrOctets=octets\n").toUtf8());
    // Installed globally; cleanupTestCase removes it before m_language is destroyed with the test
    // object.
    setAppLanguageFile(&m_language);
}

void tst_FormPurge::cleanupTestCase()
{
    setAppLanguageFile(nullptr);
}

// Each test starts as a first opening.
void tst_FormPurge::init()
{
    // Deleting both stored keys removes the built-in marks (Fldrs2purge) and the user folders
    // (UserFldrs2purge), so candidates are looked for again.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    key.deleteKey(QStringLiteral("Fldrs2purge"));
    key.deleteKey(QStringLiteral("UserFldrs2purge"));
}

// A window on folders of the sandbox only: the candidates given, the sandbox's own home trash,
// and a folder chooser that answers m_chosen.
std::unique_ptr<TFormPurge> tst_FormPurge::open(const QStringList &candidates)
{
    PurgeSources sources;
    // Candidates are captured by value, so the list outlives the caller's argument.
    sources.candidates = [candidates] { return candidates; };
    // The only trash offered is the sandbox's home trash.
    sources.trashFolders = [] { return QList<QByteArray>{rv::platform::homeTrashFolder()}; };
    // Captures this, so setting m_chosen before triggering "AjouterDossier" decides the folder
    // added.
    sources.chooseFolder = [this](QWidget *, const QString &) { return m_chosen; };
    auto form = std::make_unique<TFormPurge>(nullptr, sources);
    // Showing the window starts a first preview, which is awaited here.
    form->show();
    // On timeout only a warning is logged; the checks that follow then fail.
    if (!waitIdle(form.get()))
        qWarning("the first preview did not end");
    return form;
}

// The first opening keeps the candidates that exist, once each, in their order, then the
// trash, all checked and stored; later openings read the stored list and look for nothing.
void tst_FormPurge::firstOpeningFindsAndStoresCandidates()
{
    // temp carries a final slash; folder("tmp") is the same folder without it.
    const QString cache = folder("cache"), temp = folder("tmp") + '/';
    QVERIFY(QDir().mkpath(cache) && QDir().mkpath(temp));
    // Missing, empty, blank and the repeated cache are dropped, while temp and folder("tmp")
    // differ as strings and are both kept.
    const QStringList candidates{cache, folder("missing"), temp, QString(), QStringLiteral("  "), cache, folder("tmp")};
    {
        auto form = open(candidates);
        QCOMPARE(listState(form.get()),
                 (QStringList{"Prédéfinis", "[x] " + cache, "[x] " + temp, "[x] " + folder("tmp"), "[x] Corbeille",
                              "Utilisateur"}));
        // The trash is stored last, under the name CSIDL_BITBUCKET.
        QCOMPARE(stored("Fldrs2purge"), (QList<QPair<QString, bool>>{
                                            {cache, true}, {temp, true}, {folder("tmp"), true}, {"CSIDL_BITBUCKET", true}}));
        QVERIFY(child<QToolButton>(form.get(), "BoutonPurger")->isEnabled());
    }
    // The first form has been destroyed at the end of the block above, so its stored list is
    // already written.
    QVERIFY(QDir(cache).removeRecursively());
    // The new candidate is ignored: the list of six rows holds neither it nor anything dropped.
    auto again = open({folder("other")});
    QCOMPARE(listState(again.get()).value(1), "[x] " + cache);   // not tested for existence
    QCOMPARE(listState(again.get()).size(), 6);
}

// Unchecking one built-in folder, the trash and a user folder: each mark is stored at once and
// the next opening shows it.
void tst_FormPurge::singleMarksAreKept()
{
    const QString a = folder("marks/a"), b = folder("marks/b"), mine = folder("marks/mine");
    for (const QString &f : {a, b, mine})
        QVERIFY(QDir().mkpath(f));
    {
        auto form = open({a, b});
        // Must be set before the trigger, since the chooser reads it then.
        m_chosen = mine;
        child<QAction>(form.get(), "AjouterDossier")->trigger();
        QVERIFY(waitIdle(form.get()));
        setMark(form.get(), a, false);
        setMark(form.get(), "Corbeille", false);
        setMark(form.get(), mine, false);
        // The reopening below shows that marks persist across windows.
        form->close();
    }
    auto form = open({a, b});
    QCOMPARE(listState(form.get()),
             (QStringList{"Prédéfinis", "[ ] " + a, "[x] " + b, "[ ] Corbeille", "Utilisateur", "[ ] " + mine}));
    // Only b is still checked.
    QCOMPARE(form->checkedEntries().size(), 1);
    setMark(form.get(), "Corbeille", true);
    // Position 2 in Fldrs2purge is the trash, after a and b.
    QCOMPARE(stored("Fldrs2purge").value(2), qMakePair(QStringLiteral("CSIDL_BITBUCKET"), true));
    // Unchecking everything must store false for each built-in and user entry.
    child<QAction>(form.get(), "SelectionnerAucun1")->trigger();
    QVERIFY(waitIdle(form.get()));
    QVERIFY(form->checkedEntries().isEmpty());
    for (const QString &key : {QStringLiteral("Fldrs2purge"), QStringLiteral("UserFldrs2purge")})
        for (const auto &[name, checked] : stored(key))
            QVERIFY2(!checked, qPrintable(name));
}

// A user folder is added checked (once, and never when it is a built-in entry), removed for
// good, and when it has gone from the disk it comes back disabled, unchecked and stored false.
void tst_FormPurge::userFoldersAddedRemovedAndMissing()
{
    const QString builtIn = folder("users/builtin"), kept = folder("users/kept"), dropped = folder("users/dropped");
    for (const QString &f : {builtIn, kept, dropped})
        QVERIFY(QDir().mkpath(f));
    {
        auto form = open({builtIn});
        // builtIn is refused as a built-in entry, and the second kept is a duplicate, so only kept
        // and dropped are added.
        for (const QString &chosen : {builtIn, kept, dropped, kept}) {
            m_chosen = chosen;
            child<QAction>(form.get(), "AjouterDossier")->trigger();
            QVERIFY(waitIdle(form.get()));
        }
        // mid(3) skips the first heading, builtIn and the trash.
        QCOMPARE(listState(form.get()).mid(3),
                 (QStringList{"Utilisateur", "[x] " + kept, "[x] " + dropped}));
        QAction *remove = child<QAction>(form.get(), "SupprimerDossier");
        checkList(form.get())->setCurrentItem(itemOf(form.get(), builtIn));
        remove->trigger();   // built-in entries stay
        // Still three built-in rows, the user heading and two user folders.
        QCOMPARE(listState(form.get()).size(), 6);
        checkList(form.get())->setCurrentItem(itemOf(form.get(), dropped));
        remove->trigger();
        QVERIFY(waitIdle(form.get()));
        QCOMPARE(listState(form.get()).mid(3), (QStringList{"Utilisateur", "[x] " + kept}));
    }
    // The removed folder is gone from the stored list as well.
    QCOMPARE(stored("UserFldrs2purge"), (QList<QPair<QString, bool>>{{kept, true}}));
    QVERIFY(QDir(kept).removeRecursively());
    auto form = open({builtIn});
    // A vanished user folder comes back disabled and unchecked.
    QCOMPARE(listState(form.get()).mid(3), (QStringList{"Utilisateur", "-[ ] " + kept}));
    QCOMPARE(stored("UserFldrs2purge"), (QList<QPair<QString, bool>>{{kept, false}}));
    // Selecting all leaves the missing folder unchecked.
    child<QAction>(form.get(), "Toutselectionner1")->trigger();
    QVERIFY(waitIdle(form.get()));
    QCOMPARE(listState(form.get()).last(), "-[ ] " + kept);   // never purged while missing
}

// Through the window: the preview lists the checked folders' files with their sizes and leaves
// them; the purge removes exactly those, reports the count and waits for the next preview.
void tst_FormPurge::previewThenPurge()
{
    const QString target = folder("run/target"), other = folder("run/other");
    // The target holds 1000 + 24 = 1024 bytes; other holds 5.
    write(target + "/a.tmp", 1000);
    write(target + "/sub/b.tmp", 24);
    write(other + "/keep", 5);
    auto form = open({target, other});
    // Only target remains checked, so the totals cover its files alone.
    setMark(form.get(), other, false);
    setMark(form.get(), "Corbeille", false);
    // Reads the text of each row of the object list model.
    const QStringList lines = [&] {
        QStringList texts;
        for (int row = 0; row < form->objectList()->rowCount(); ++row)
            texts << form->objectList()->index(row).data().toString();
        return texts;
    }();
    // Among the three rows are a.tmp with its size and a line for sub with no size.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.contains(" " + target + "/a.tmp (" + FormatSize(1000) + ")"));
    QVERIFY(lines.contains(" " + target + "/sub"));
    // 1000 + 24 = 1024.
    QCOMPARE(form->lastTotals().filesTotal, qint64(1024));
    QVERIFY(QFileInfo::exists(target + "/a.tmp"));
    // A preview leaves the first result label empty; the second gives the single-partition amount
    // to free.
    QVERIFY(child<QLabel>(form.get(), "LabelResultat1")->text().isEmpty());
    QVERIFY(child<QLabel>(form.get(), "LabelResultat2")->text().startsWith("À libérer sur la partition : " + FormatSize(1024)));

    QToolButton *button = child<QToolButton>(form.get(), "BoutonPurger");
    QVERIFY(button->isEnabled());
    // The spy is set up before the click so the end signal cannot be missed.
    QSignalSpy finished(form.get(), &TFormPurge::runFinished);
    button->click();
    QVERIFY(finished.wait(20000));
    // The target folder itself remains, emptied of hidden entries too.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo::exists(other + "/keep"));
    // Two files were deleted: a.tmp and sub/b.tmp.
    QCOMPARE(child<QLabel>(form.get(), "LabelResultat1")->text(), QStringLiteral("Supprimés : 2"));
    QVERIFY(child<QLabel>(form.get(), "LabelResultat2")->text().startsWith("Libéré sur la partition : "));
    // After a purge the button stays disabled until the next preview.
    QVERIFY(!button->isEnabled());
    QVERIFY(form->objectList()->index(0).data().toString().endsWith(QStringLiteral(") supprimé"))
            || form->objectList()->index(1).data().toString().endsWith(QStringLiteral(") supprimé")));
}

// Closing stops the run; the end it had already posted must find nothing left to show.
void tst_FormPurge::closedDuringARun()
{
    const QString target = folder("closing/target");
    // Two hundred files keep the preview running long enough to be closed mid-run.
    for (int i = 0; i < 200; ++i)
        write(target + QStringLiteral("/f%1.tmp").arg(i), 10);
    auto form = open({target});
    form->RunPurge(PurgeMode::Preview);
    form->close();
    // Delivers the end event the run may have posted, after the window has closed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A preview never deletes, so the file is still there.
    QVERIFY(QFileInfo::exists(target + "/f0.tmp"));
}

void tst_FormPurge::resultLines_data()
{
    QTest::addColumn<QStringList>("volumes");   // "mount=bytes"
    QTest::addColumn<qint64>("bin");
    QTest::addColumn<bool>("purge");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Sizes go through FormatSize, so the expected texts follow its formatting.
    const QString k1 = FormatSize(1000), k2 = FormatSize(2000), k3 = FormatSize(3000), zero = FormatSize(0);
    QTest::newRow("nothing checked") << QStringList{} << qint64(0) << false << QString()
                                     << "À libérer sur la partition : " + zero + "      (Partition :)";
    QTest::newRow("one volume") << QStringList{"/=1000"} << qint64(0) << false << QString()
                                << "À libérer sur la partition : " + k1 + "      (Partition :    /=" + k1 + ")";
    // The lines follow mount-point order, "/" before "/tmp"; "/home" at 0 is left out; the total
    // is 1000 + 2000 = 3000 on two partitions.
    QTest::newRow("two volumes in mount-point order, an empty one left out")
        << QStringList{"/tmp=2000", "/=1000", "/home=0"} << qint64(0) << false << QString()
        << "À libérer sur les partitions : " + k3 + "      (Partitions :    /=" + k1 + "    /tmp=" + k2 + ")";
    // The trash's 2000 bytes are added to the 1000 of files for a total of 3000, and the trash is
    // named after the partition list.
    QTest::newRow("non-empty trash") << QStringList{"/=1000"} << qint64(2000) << false << QString()
                                     << "À libérer sur la partition : " + k3 + "      (Partition :    /=" + k1
                                            + ")  Corbeille : " + k2;
    QTest::newRow("purge") << QStringList{"/=1000"} << qint64(0) << true << QStringLiteral("Supprimés : 7")
                           << "Libéré sur la partition : " + k1 + "      (Partition :    /=" + k1 + ")";
    // With no file bytes, the first line keeps the text passed in and the second reports no space
    // recovered.
    QTest::newRow("purge of the trash only") << QStringList{} << qint64(2000) << true << QStringLiteral("before")
                                              << QStringLiteral("Aucun espace récupéré.");
}

void tst_FormPurge::resultLines()
{
    QFETCH(QStringList, volumes);
    QFETCH(qint64, bin);
    QFETCH(bool, purge);
    QFETCH(QString, first);
    QFETCH(QString, second);
    PurgeTotals totals;
    for (const QString &v : volumes) {
        // Each "mount=bytes" entry splits at the first '=', e.g. "/tmp=2000" gives "/tmp" with
        // 2000, which is also added to filesTotal.
        totals.volumeTotals.insert(v.section('=', 0, 0), v.section('=', 1).toLongLong());
        totals.filesTotal += v.section('=', 1).toLongLong();
    }
    totals.binTotal = bin;
    // The count of 7 only appears in the purge rows' first line.
    totals.deleted = 7;
    // "before" stands for the first label's current text, which the trash-only purge keeps.
    const auto lines = TFormPurge::resultLines(totals, purge ? PurgeMode::Purge : PurgeMode::Preview,
                                               QStringLiteral("before"));
    QCOMPARE(lines.first, first);
    QCOMPARE(lines.second, second);
}

RV_TEST_MAIN(tst_FormPurge)
#include "tst_formpurge.moc"
