// The favourites manager: what it shows, deleting the checked lines, checking all, sorting,
// and its texts from a language file.
#include "FavouritesStore.h"
#include "FormFavoris.h"
#include "SettingsKey.h"
#include "TestEnv.h"
#include "WindowFixture.h"

#include <QListWidget>
#include <QPushButton>

using namespace favourites;

// Tests of the favourites dialog. Before each case, init clears Favoris and stores three existing
// files in a fresh folder, so each form opens on the list b, A, c.
class tst_FormFavoris : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensOnTheStoreUnchecked();
    void deleteChecked_data();
    void deleteChecked();
    void checkAllThenUncheckAll();
    void sortAfterDeleteKeepsWhatRemains();
    void englishTexts();

private:
    // Stores favourites for files "b", "A", "c" of a fresh folder, in that order.
    void storeThree();
    QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    // A new QTemporaryDir replaces the previous one in each init. The old folder and its files go
    // away with the object that held them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its messages list is checked empty after a deletion, which shows that no confirmation was
    // asked.
    WindowFixture m_fixture;
};

void tst_FormFavoris::init()
{
    settingsGuard([] { SettingsKey(SettingsKey::Access::ReadWrite).deleteKey(QStringLiteral("Favoris")); });
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    storeThree();
}

void tst_FormFavoris::storeThree()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char *name : {"b", "A", "c"}) {
        // The file is created before the add so that its path exists on the disk. In
        // sortAfterDeleteKeepsWhatRemains, removing a file is what makes the sort drop its path.
        QFile(path(name)).open(QIODevice::WriteOnly);
        QVERIFY(addFavourite(path(name)));
    }
}

void tst_FormFavoris::opensOnTheStoreUnchecked()
{
    TFormFavoris form;
    form.show();
    // The dialog shows the favourites in stored order, b, A, c, not sorted.
    QCOMPARE(form.lines(), (QStringList{path("b"), path("A"), path("c")}));
    QCOMPARE(form.checkedLines(), (QList<bool>{false, false, false}));
    // With nothing checked the delete button starts disabled. The close button is the default one,
    // and the title bar has no close button.
    QVERIFY(!child<QPushButton>(&form, "BtnDelSelect")->isEnabled());
    QVERIFY(child<QPushButton>(&form, "PngFermer")->isDefault());
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
}

void tst_FormFavoris::deleteChecked_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QStringList>("remaining");
    // The numbers are the rows to check, in the order b, A, c.
    QTest::newRow("nothing checked") << QList<int>{} << QStringList{"b", "A", "c"};
    QTest::newRow("two lines side by side") << QList<int>{0, 1} << QStringList{"c"};
    QTest::newRow("first and last") << QList<int>{0, 2} << QStringList{"A"};
    QTest::newRow("all") << QList<int>{0, 1, 2} << QStringList{};
}

void tst_FormFavoris::deleteChecked()
{
    QFETCH(QList<int>, checked);
    QFETCH(QStringList, remaining);
    QStringList expected;
    for (const QString &name : remaining)
        expected.append(m_dir->filePath(name));
    TFormFavoris form;
    form.show();
    auto *list = child<QListWidget>(&form, "CheckListBoxShortcuts");
    for (int row : checked)
        list->item(row)->setCheckState(Qt::Checked);
    auto *del = child<QPushButton>(&form, "BtnDelSelect");
    // The enabled state must follow the checks. The button is then forced on so that the
    // nothing-checked row clicks it too, which must delete nothing.
    QCOMPARE(del->isEnabled(), !checked.isEmpty());
    del->setEnabled(true);
    del->click();
    QCOMPARE(form.lines(), expected);
    // The store must hold the same list as the dialog.
    QCOMPARE(favouritePaths(), expected);
    QVERIFY(m_fixture.messages.isEmpty());   // no confirmation is asked
}

void tst_FormFavoris::checkAllThenUncheckAll()
{
    TFormFavoris form;
    form.show();
    auto *del = child<QPushButton>(&form, "BtnDelSelect");
    child<QPushButton>(&form, "BitBtnToutCocher")->click();
    QCOMPARE(form.checkedLines(), (QList<bool>{true, true, true}));
    QVERIFY(del->isEnabled());
    child<QPushButton>(&form, "BitBtnToutDecocher")->click();
    QCOMPARE(form.checkedLines(), (QList<bool>{false, false, false}));
    QVERIFY(del->isEnabled());   // unchecking never disables it
    // Deleting with nothing checked leaves all three lines.
    del->click();
    QCOMPARE(form.lines().size(), 3);
}

void tst_FormFavoris::sortAfterDeleteKeepsWhatRemains()
{
    TFormFavoris form;
    form.show();
    auto *list = child<QListWidget>(&form, "CheckListBoxShortcuts");
    // Row 2 is c, so the list becomes b, A after the delete.
    list->item(2)->setCheckState(Qt::Checked);
    child<QPushButton>(&form, "BtnDelSelect")->click();
    // A favourite another instance adds meanwhile is sorted in, one gone from the disk out.
    QFile(path("a2")).open(QIODevice::WriteOnly);
    QVERIFY(addFavourite(path("a2")));
    QVERIFY(QFile::remove(path("b")));
    // Checks b before sorting, to show that the sort drops both the check and the path whose file
    // is gone.
    list->item(0)->setCheckState(Qt::Checked);
    child<QPushButton>(&form, "BitBtnTrierAZ")->click();
    // A, which sorts before a2, is followed by a2, the favourite added outside the form. b is out
    // because its file was removed.
    const QStringList sorted{path("A"), path("a2")};
    QCOMPARE(form.lines(), sorted);
    QCOMPARE(form.checkedLines(), (QList<bool>{false, false}));
    QCOMPARE(favouritePaths(), sorted);
}

void tst_FormFavoris::englishTexts()
{
    LanguageFile english;
    QVERIFY(english.load(QStringLiteral(RV_LANG_DIR "/English.ini")));
    // The language file is set only while the form is built, so the texts shown are the ones read
    // during construction.
    setAppLanguageFile(&english);
    TFormFavoris form;
    setAppLanguageFile(nullptr);
    const QString section = QStringLiteral("FormFavoris");
    // Each pair is a control name and its key in the FormFavoris section. The keys are used
    // exactly as they are written in the language file.
    const std::pair<const char *, const char *> captions[] = {
        {"LabelTop", "FormFavoris.LabelTop.Caption"}, {"BtnDelSelect", "FormFavoris.BtnDelSelect.Caption"},
        {"PngFermer", "FormFavoris.PngFermer.Caption"}, {"BitBtnToutCocher", "FormFavoris.outcocher1.Caption"},
        {"BitBtnToutDecocher", "FormFavoris.outdcocher1.Caption"}, {"BitBtnTrierAZ", "FormFavoris.TriAZ.Caption"}};
    for (const auto &[control, key] : captions) {
        QWidget *w = child<QWidget>(&form, control);
        const QString shown = w->property("text").toString();
        // Rejects an empty text first, so that an empty caption compared with a missing key cannot
        // pass.
        QVERIFY2(!english.text(section, QLatin1String(key)).isEmpty(), key);
        QCOMPARE(shown, english.text(section, QLatin1String(key)));
    }
    QCOMPARE(child<QWidget>(&form, "BitBtnTrierAZ")->toolTip(), english.text(section, QStringLiteral("FormFavoris.TriAZ.Hint")));
}

RV_TEST_MAIN(tst_FormFavoris)
#include "tst_formfavoris.moc"
