// The preferences window against a stand-in main window: what a fresh profile shows and what
// a close stores, what a reopening shows, the values written at once (style, language,
// shredding method, fonts, folders in thumbnails) and the messages of the language and the
// advanced clipboard.
#include "FontSizeDialog.h"
#include "FormPreferences.h"
#include "SettingsKey.h"
#include "ModalStep.h"
#include "TestEnv.h"
#include "WindowFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The object names of the eleven check boxes. Their order is also the order in which the close is
// expected to write their values.
const QStringList kChecks{"CheckLigneDossier", "CheckSize2d", "CheckFilesTitres", "CheckFoldersTitres", "CheckZIP",
                          "CheckVgnImages", "CheckGarderSelection", "CheckBoxGrid", "CheckShowOverlayIcons",
                          "CheckBoxToolBarText", "CheckBoxSelectInverse"};

// What the window did to the main window.
struct FakeMain
{
    // The starting fonts of 9 and 10 points are what the fresh window shows as folder and file
    // sizes.
    QFont tree{QStringLiteral("DejaVu Sans"), 9};
    QFont list{QStringLiteral("DejaVu Sans"), 10};
    int language = 0;
    // Each style and each toolbar-text choice is appended, so a test can count the calls as well
    // as read their values.
    QStringList styles;
    QList<bool> toolbar;
    int thumbnailCalls = 0;

    // Every lambda captures this, so the host is valid only while this FakeMain exists; the tests
    // keep it in a member that outlives each window.
    PreferencesHost host()
    {
        return {[this] { return tree; }, [this] { return list; },
                [this](const QFont &f) { tree = f; }, [this](const QFont &f) { list = f; },
                [this](bool withText) { toolbar.append(withText); },
                [this] { return language; }, [this](int n) { language = n; },
                [this](const QString &name) { styles.append(name); },
                [this] { ++thumbnailCalls; }};
    }
};

void clearSettings()
{
    // Deleting both keys gives each test the state of a profile where nothing was ever stored; a
    // key that is not there is skipped.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const QString &name : {QStringLiteral("Preferences"), QStringLiteral("Cliche")}) {
        if (key.keyExists(name))
            key.deleteKey(name);
    }
}

void writeValues(const QString &keyName, const QHash<QString, int> &values)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    // The second argument creates the key if it is missing.
    QVERIFY(key.openKey(keyName, true));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        key.writeInteger(it.key(), it.value());
}

// The values of a key, integers and strings alike, in the order they were first written.
QList<std::pair<QString, QVariant>> valuesOf(const QString &keyName)
{
    QList<std::pair<QString, QVariant>> values;
    SettingsKey key(SettingsKey::Access::ReadOnly);
    // A missing key gives an empty list. Any value that is not an integer is read as a string.
    if (!key.openKey(keyName, false))
        return values;
    for (const QString &name : key.valueNames()) {
        if (key.valueType(name) == SettingsKey::ValueType::Integer)
            values.append({name, key.readInteger(name)});
        else
            values.append({name, key.readString(name)});
    }
    return values;
}

// An invalid QVariant stands for "not written", which the tests use to show that a value is not
// stored yet.
QVariant valueOf(const QString &keyName, const QString &name)
{
    for (const auto &[n, v] : valuesOf(keyName)) {
        if (n == name)
            return v;
    }
    return {};
}

QRadioButton *radioItem(QWidget *form, const char *group, int index)
{
    // The index counts the group's direct radio-button children in their order among its children.
    return child<QGroupBox>(form, group)->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly).at(index);
}

int checkedItem(QWidget *form, const char *group)
{
    // Returns -1 when no item is checked, as happens when the stored index matches no item.
    const auto items = child<QGroupBox>(form, group)->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            return i;
    }
    return -1;
}

} // namespace

class tst_Preferences : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshProfileShowsDefaultsAndCloseWritesEveryValue();
    void reopeningShowsWhatWasChosen_data();
    void reopeningShowsWhatWasChosen();
    void untouchedWindowKeepsTheStoredStartMode_data();
    void untouchedWindowKeepsTheStoredStartMode();
    void languageChangeStoresAndWarnsOnce();
    void uncheckingTheAdvancedClipboardWarns_data();
    void uncheckingTheAdvancedClipboardWarns();
    void styleAppliedWhenChosenOrTyped();
    void writtenAtOnce();
    void thumbnailSizeActsOnRelease();
    void fontApplyActsAtOnceAndOkNamesIt();
    void fontDialogHoldsSizesBetween8And24_data();
    void fontDialogHoldsSizesBetween8And24();
    void englishTextsReachPagesAndItems();

private:
    // Created anew for each test in init and destroyed in cleanup; its messages collect what the
    // window shows, and text() gives the expected wording.
    std::unique_ptr<WindowFixture> m_fixture;
    FakeMain m_main;
};

void tst_Preferences::init()
{
    clearSettings();
    m_fixture = std::make_unique<WindowFixture>();
    // The fake main window is reset too, so fonts, language and counters start from the same
    // values in each test.
    m_main = FakeMain();
}

void tst_Preferences::cleanup()
{
    m_fixture.reset();
}

void tst_Preferences::freshProfileShowsDefaultsAndCloseWritesEveryValue()
{
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    QCOMPARE(child<QTabWidget>(&form, "PgCtrlPrincipal")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&form, "ComboBStyle")->currentText(), QString());
    QCOMPARE(checkedItem(&form, "RadioGroupCliche"), 2);
    QCOMPARE(checkedItem(&form, "RadioGroupLangue"), 0);
    QCOMPARE(checkedItem(&form, "RadioGroupPriority"), 1);
    // With no stored values these six boxes start checked and the other five start unchecked.
    const QSet<QString> checkedWhenAbsent{"CheckLigneDossier", "CheckZIP", "CheckGarderSelection", "CheckBoxToolBarText",
                                          "CheckFoldersTitres", "CheckFilesTitres"};
    for (const QString &name : kChecks)
        QVERIFY2(child<QCheckBox>(&form, qPrintable(name))->isChecked() == checkedWhenAbsent.contains(name), qPrintable(name));
    QCOMPARE(child<QComboBox>(&form, "ComboShredderMethod")->currentIndex(), 4);
    QCOMPARE(child<QSlider>(&form, "xTrackBarVgnTaille")->value(), 60);
    QCOMPARE(child<QLabel>(&form, "LabelVgnTaille")->text(), QStringLiteral("60"));
    QCOMPARE(child<QLineEdit>(&form, "FontSelectorFolders")->text(), m_main.tree.family());
    QCOMPARE(child<QLabel>(&form, "LabelSizeDossier")->text(), QStringLiteral("9"));
    QCOMPARE(child<QLabel>(&form, "LabelSizeFichier")->text(), QStringLiteral("10"));
    // Only showing the window writes nothing.
    QVERIFY(valuesOf("Preferences").isEmpty());

    form.close();
    QList<std::pair<QString, QVariant>> expected;
    for (const QString &name : kChecks)
        expected.append({name + ".Checked", int(checkedWhenAbsent.contains(name))});
    expected.append({"TrackBarVgnTaille.Position", 60});
    // The label's caption is stored as the integer 60, not as text.
    expected.append({"LabelVgnTaille.Caption", 60});
    expected.append({"RadioGroupPriority.ItemIndex", 1});
    QCOMPARE(valuesOf("Preferences"), expected);
    // The start mode is the only value stored under its own key, "Cliche". A close writes no
    // language, style, shredding method or font values.
    QCOMPARE(valuesOf("Cliche"), (QList<std::pair<QString, QVariant>>{{"RadioGroupCliche.ItemIndex", 2}}));
    QVERIFY(m_fixture->messages.isEmpty());
    // Neither the window nor its close may call the main window when nothing was changed.
    QVERIFY(m_main.styles.isEmpty() && m_main.toolbar.isEmpty() && m_main.thumbnailCalls == 0);
}

void tst_Preferences::reopeningShowsWhatWasChosen_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("cliche");
    QTest::addColumn<int>("edge");
    QTest::addColumn<bool>("flipChecks");
    QTest::newRow("Normale, last folder") << 1 << 1 << 130 << false;
    // Each row gives a priority item, a start-mode item, a slider value, and whether to flip every
    // check box.
    QTest::newRow("Inférieure, root, every box flipped") << 2 << 0 << 230 << true;
    QTest::newRow("Supérieure, last files, smallest edge") << 0 << 2 << 30 << true;
}

void tst_Preferences::reopeningShowsWhatWasChosen()
{
    QFETCH(int, priority);
    QFETCH(int, cliche);
    QFETCH(int, edge);
    QFETCH(bool, flipChecks);
    QHash<QString, bool> chosen;
    {
        TFormPreferences form(nullptr, m_main.host());
        form.show();
        radioItem(&form, "RadioGroupPriority", priority)->click();
        radioItem(&form, "RadioGroupCliche", cliche)->click();
        child<QSlider>(&form, "xTrackBarVgnTaille")->setValue(edge);
        for (const QString &name : kChecks) {
            auto *box = child<QCheckBox>(&form, qPrintable(name));
            if (flipChecks)
                box->setChecked(!box->isChecked());
            // What each box holds just before the close, flipped or not, is what the reopened
            // window must show.
            chosen.insert(name, box->isChecked());
        }
        QTest::keyClick(&form, Qt::Key_Escape);   // any way of closing stores
        QVERIFY(!form.isVisible());
    }
    TFormPreferences again(nullptr, m_main.host());
    again.show();
    QCOMPARE(checkedItem(&again, "RadioGroupPriority"), priority);
    QCOMPARE(checkedItem(&again, "RadioGroupCliche"), cliche);
    QCOMPARE(child<QSlider>(&again, "xTrackBarVgnTaille")->value(), edge);
    QCOMPARE(child<QLabel>(&again, "LabelVgnTaille")->text(), QString::number(edge));
    for (const QString &name : kChecks)
        QVERIFY2(child<QCheckBox>(&again, qPrintable(name))->isChecked() == chosen.value(name), qPrintable(name));
}

void tst_Preferences::untouchedWindowKeepsTheStoredStartMode_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("-1, no item") << -1 << -1;
    // A stored value that matches no item (-1 or 7) shows no item checked, and the untouched
    // window must write back the stored value, not -1.
    QTest::newRow("7, no item") << 7 << -1;
}

void tst_Preferences::untouchedWindowKeepsTheStoredStartMode()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    writeValues("Cliche", {{"RadioGroupCliche.ItemIndex", stored}});
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    QCOMPARE(checkedItem(&form, "RadioGroupCliche"), shown);
    form.close();
    QCOMPARE(valueOf("Cliche", "RadioGroupCliche.ItemIndex"), QVariant(stored));
}

void tst_Preferences::languageChangeStoresAndWarnsOnce()
{
    writeValues("Preferences", {{"FnumLangue", 0}});
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    QCOMPARE(checkedItem(&form, "RadioGroupLangue"), 0);
    // Clicking the item already in use neither warns nor writes anything new.
    radioItem(&form, "RadioGroupLangue", 0)->click();   // the language in use: nothing
    QVERIFY(m_fixture->messages.isEmpty());
    QCOMPARE(valueOf("Preferences", "FnumLangue"), QVariant(0));

    radioItem(&form, "RadioGroupLangue", 1)->click();
    // Two clicks on the new language give one warning, one stored value and one call to the main
    // window.
    radioItem(&form, "RadioGroupLangue", 1)->click();
    QCOMPARE(m_fixture->messages, QStringList{m_fixture->text("FormPreferences", "StrRavendoleReRun")});
    QCOMPARE(valueOf("Preferences", "FnumLangue"), QVariant(1));
    QCOMPARE(m_main.language, 1);
    form.close();

    // Reopened in the same run: the window shows the choice and says nothing more.
    TFormPreferences again(nullptr, m_main.host());
    again.show();
    QCOMPARE(checkedItem(&again, "RadioGroupLangue"), 1);
    // A window opened again in the same run adds no message.
    QCOMPARE(m_fixture->messages.size(), 1);
}

void tst_Preferences::uncheckingTheAdvancedClipboardWarns_data()
{
    // With -1, only FnumLangue is written, so the key exists but CheckZIP.Checked is absent and
    // the box starts from its default, checked.
    QTest::addColumn<int>("stored");   // -1: key there, value absent
    QTest::addColumn<int>("warnings");
    QTest::newRow("stored checked") << 1 << 1;
    QTest::newRow("stored unchecked") << 0 << 0;
    QTest::newRow("never stored: the paste offers the archive") << -1 << 1;
}

void tst_Preferences::uncheckingTheAdvancedClipboardWarns()
{
    QFETCH(int, stored);
    QFETCH(int, warnings);
    writeValues("Preferences", stored < 0 ? QHash<QString, int>{{"FnumLangue", 0}}
                                          : QHash<QString, int>{{"CheckZIP.Checked", stored}});
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    auto *zip = child<QCheckBox>(&form, "CheckZIP");
    // The box is made checked first, so the click below is always an uncheck.
    if (!zip->isChecked())
        zip->click();
    QVERIFY(m_fixture->messages.isEmpty());   // checking says nothing
    // Whether unchecking warns follows the stored value, not the state of the box: after a stored
    // 0, checking and then unchecking gives no warning.
    zip->click();
    QCOMPARE(m_fixture->messages.size(), warnings);
    if (warnings)
        QCOMPARE(m_fixture->messages.first(), m_fixture->text("FormPreferences", "StrAvertDecocherZIP"));
    // Checking the box again adds no message.
    zip->click();
    QCOMPARE(m_fixture->messages.size(), warnings);
}

void tst_Preferences::styleAppliedWhenChosenOrTyped()
{
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    // The window must be active so that the typing below reaches the combo box's line edit.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *combo = child<QComboBox>(&form, "ComboBStyle");
    const int metro = combo->findText("Metro Blue");
    combo->setCurrentIndex(metro);
    // setCurrentIndex alone does not emit activated, which is emitted for user choices; it is
    // emitted here as a click would.
    emit combo->activated(metro);
    QCOMPARE(m_main.styles, QStringList{"Metro Blue"});
    QCOMPARE(valueOf("Preferences", "ComboBStyle"), QVariant("Metro Blue"));

    // A typed name is taken once, when the typing ends, not at each key.
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "Slate Classico");
    // No style is applied while the name is being typed.
    QCOMPARE(m_main.styles.size(), 1);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(m_main.styles, (QStringList{"Metro Blue", "Slate Classico"}));
    QCOMPARE(valueOf("Preferences", "ComboBStyle"), QVariant("Slate Classico"));
    form.close();

    TFormPreferences again(nullptr, m_main.host());
    again.show();
    QCOMPARE(child<QComboBox>(&again, "ComboBStyle")->currentText(), QStringLiteral("Slate Classico"));
}

void tst_Preferences::writtenAtOnce()
{
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    auto *method = child<QComboBox>(&form, "ComboShredderMethod");
    method->setCurrentIndex(5);
    // activated is emitted by hand here too, and the method is stored at once, before any close.
    emit method->activated(5);
    QCOMPARE(valueOf("Preferences", "ComboShredderMethod.ItemIndex"), QVariant(5));

    child<QCheckBox>(&form, "CheckVgnImages")->click();
    QCOMPARE(valueOf("Preferences", "CheckVgnImages.Checked"), QVariant(1));
    // Checking the thumbnail images box stores 1 at once and makes one call to the main window.
    QCOMPARE(m_main.thumbnailCalls, 1);

    // The toolbar changes at once; its value waits for the close.
    child<QCheckBox>(&form, "CheckBoxToolBarText")->click();
    // The box starts checked, so one click makes one toolbar call with false.
    QCOMPARE(m_main.toolbar, QList<bool>{false});
    QVERIFY(!valueOf("Preferences", "CheckBoxToolBarText.Checked").isValid());
    form.close();
    QCOMPARE(valueOf("Preferences", "CheckBoxToolBarText.Checked"), QVariant(0));
}

void tst_Preferences::thumbnailSizeActsOnRelease()
{
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The fourth tab is shown so that the slider has a real size for the mouse positions.
    child<QTabWidget>(&form, "PgCtrlPrincipal")->setCurrentIndex(3);
    auto *slider = child<QSlider>(&form, "xTrackBarVgnTaille");
    const QPoint end(slider->width() - 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, end);
    // setValue stands for the drag: the label follows at once, but the main window's thumbnails do
    // not.
    slider->setValue(150);   // where the drag has taken it
    QCOMPARE(child<QLabel>(&form, "LabelVgnTaille")->text(), QStringLiteral("150"));
    QCOMPARE(m_main.thumbnailCalls, 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
    // Only the release makes one thumbnail call; QTRY_COMPARE waits for it if it comes later.
    QTRY_COMPARE(m_main.thumbnailCalls, 1);
    // The stored position is compared with the slider's value after the release rather than with
    // 150.
    QCOMPARE(valueOf("Preferences", "TrackBarVgnTaille.Position"), QVariant(slider->value()));
}

void tst_Preferences::fontApplyActsAtOnceAndOkNamesIt()
{
    // The first family the font database knows, so the test does not depend on any one font being
    // installed.
    const QString family = QFontDatabase::families().value(0);
    QVERIFY(!family.isEmpty());
    TFormPreferences form(nullptr, m_main.host());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString shownBefore = child<QLineEdit>(&form, "FontSelectorFiles")->text();
    // onNextModal runs the lambda when the next TFontSizeDialog opens modally, while the button's
    // click below is still waiting for the dialog to close.
    rvtest::onNextModal<TFontSizeDialog>([&](TFontSizeDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("FontDialogFichiers"));
        child<QFontComboBox>(dialog, "ComboFamille")->setCurrentFont(QFont(family));
        child<QSpinBox>(dialog, "EditTaille")->setValue(14);
        QTest::mouseClick(child<QPushButton>(dialog, "BoutonAppliquer"), Qt::LeftButton);
        QCOMPARE(m_main.list.pointSize(), 14);
        QCOMPARE(valueOf("Preferences", "ShellList.FontSize"), QVariant(14));
        QCOMPARE(valueOf("Preferences", "ShellList.Font"), QVariant(m_main.list.family()));
        QCOMPARE(child<QLabel>(&form, "LabelSizeFichier")->text(), QStringLiteral("14"));
        // Apply sets the size and stores the font at once, but the line edit still shows the
        // earlier name.
        QCOMPARE(child<QLineEdit>(&form, "FontSelectorFiles")->text(), shownBefore);
        // Rejecting after Apply keeps what Apply did.
        dialog->reject();   // what Apply did stays
    });
    child<QToolButton>(&form, "FontSelectorFilesButton")->click();
    QCOMPARE(m_main.list.pointSize(), 14);
    QCOMPARE(child<QLineEdit>(&form, "FontSelectorFiles")->text(), shownBefore);
    // The folder font stays at 9 while the file font changes.
    QCOMPARE(m_main.tree.pointSize(), 9);

    rvtest::onNextModal<TFontSizeDialog>([](TFontSizeDialog *dialog) {
        child<QSpinBox>(dialog, "EditTaille")->setValue(12);
        dialog->accept();
    });
    child<QToolButton>(&form, "FontSelectorFoldersButton")->click();
    QCOMPARE(m_main.tree.pointSize(), 12);
    QCOMPARE(valueOf("Preferences", "ShellTree.FontSize"), QVariant(12));
    // OK on the folder dialog changes the font, stores its size and also names the family in the
    // line edit.
    QCOMPARE(child<QLineEdit>(&form, "FontSelectorFolders")->text(), m_main.tree.family());
    QCOMPARE(child<QLabel>(&form, "LabelSizeDossier")->text(), QStringLiteral("12"));
}

void tst_Preferences::fontDialogHoldsSizesBetween8And24_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    // A starting size outside 8–24 is clamped to the nearest limit, a typed size outside the range
    // is dropped and the earlier 10 kept, and 24 is taken.
    QTest::newRow("opened on 30 points") << 30 << "" << 24;
    QTest::newRow("opened on 5 points") << 5 << "" << 8;
    QTest::newRow("25 typed") << 10 << "25" << 10;
    QTest::newRow("7 typed") << 10 << "7" << 10;
    QTest::newRow("24 typed") << 10 << "24" << 24;
}

void tst_Preferences::fontDialogHoldsSizesBetween8And24()
{
    QFETCH(int, initial);
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    TFontSizeDialog dialog(nullptr, QFont(QStringLiteral("DejaVu Sans"), initial));
    dialog.show();
    if (!typed.isEmpty()) {
        auto *size = child<QSpinBox>(&dialog, "EditTaille");
        size->setFocus();
        size->selectAll();
        QTest::keyClicks(size, typed);
        // Tab moves the focus away, which ends the edit so the spin box takes or drops the typed
        // value.
        QTest::keyClick(size, Qt::Key_Tab);
    }
    QCOMPARE(dialog.chosenFont().pointSize(), chosen);
}

void tst_Preferences::englishTextsReachPagesAndItems()
{
    LanguageFile english;
    QVERIFY(english.load(QStringLiteral(RV_LANG_DIR "/English.ini")));
    setAppLanguageFile(&english);
    TFormPreferences form(nullptr, m_main.host());
    // The language file is in force only while the window is being built, so the texts checked
    // below are set at construction.
    setAppLanguageFile(nullptr);
    auto *pages = child<QTabWidget>(&form, "PgCtrlPrincipal");
    // Tab index 3 is the fourth sheet, named TabSheet4 in the language file; in the same way,
    // radio item 2 is Item3.
    QCOMPARE(pages->tabText(3), english.text("FormPreferences", "FormPreferences.TabSheet4.Caption"));
    QCOMPARE(radioItem(&form, "RadioGroupPriority", 2)->text(),
             english.text("FormPreferences", "FormPreferences.RadioGroupPriority.Item3"));
    // The ".Hint" text becomes the check box's tooltip.
    QCOMPARE(child<QCheckBox>(&form, "CheckZIP")->toolTip(), english.text("FormPreferences", "FormPreferences.CheckZIP.Hint"));
    QCOMPARE(form.windowTitle(), english.text("FormPreferences", "FormPreferences.Caption"));
}

RV_TEST_MAIN(tst_Preferences)
#include "tst_preferences.moc"
