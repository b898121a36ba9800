// The preferences window opened from the main window: the choices that act at once reach the
// toolbar, the fonts of the views and the language number of the running window.
#include "Controls.h"
#include "FontSizeDialog.h"
#include "FormPreferences.h"
#include "Mainform.h"
#include "SettingsKey.h"
#include "ModalStep.h"
#include "TestEnv.h"
#include "UtilityWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QHeaderView>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

class tst_MainformPrefs : public QObject
{
    Q_OBJECT
private slots:
    void choicesActOnTheWindowAtOnce();
};

void tst_MainformPrefs::choicesActOnTheWindowAtOnce()
{
    {
        // Writes language number 0 before the window is built, so the window starts in language 0
        // and the later click on the second language button is a real change; the key is closed
        // when the block ends.
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeInteger(QStringLiteral("FnumLangue"), 0);
    }
    QStringList messages;
    // Replaces the message prompt with a collector, so no message box blocks the run; exactly one
    // message is expected over the whole visit of the preferences.
    utilwin::prompts().tell = [&messages](QWidget *, QMessageBox::Icon, const QString &text) { messages.append(text); };

    TMainform window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_VERIFY polls until the window reports its start finished, so the actions and children
    // looked up below are in their final state.
    QTRY_VERIFY(window.startupDone());
    QAction *open = window.action(QStringLiteral("ActionPreferences"));
    QVERIFY(open && open->isEnabled());
    auto *toolbar = rvtest::child<QToolBar>(&window, "ToolbarFichier");
    auto *list = rvtest::child<QTableView>(&window, "ShellList");
    // The run starts with text under the icons; the box's click is then expected to switch the
    // toolbar to icons only, at 24 by 24, before the form closes.
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    bool visited = false;
    // The handler is registered before the trigger below, because the modal form blocks inside
    // trigger() and only this handler can act on it while it is open.
    rvtest::onNextModal<TFormPreferences>([&](TFormPreferences *form) {
        rvtest::child<QCheckBox>(form, "CheckBoxToolBarText")->click();
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(toolbar->iconSize(), QSize(24, 24));

        // Same nesting one level down: the font dialog opened by the button click below is handled
        // here before that click returns.
        rvtest::onNextModal<TFontSizeDialog>([&](TFontSizeDialog *dialog) {
            rvtest::child<QSpinBox>(dialog, "EditTaille")->setValue(22);
            rvtest::child<QPushButton>(dialog, "BoutonAppliquer")->click();
            QCOMPARE(list->font().pointSize(), 22);
            // The rows grow with the font instead of cutting the names.
            QVERIFY(list->verticalHeader()->defaultSectionSize() >= list->fontMetrics().height());
            // The size was already applied by its button, so rejecting the dialog is expected to
            // keep 22 points, checked again after the form has closed.
            dialog->reject();
        });
        rvtest::child<QToolButton>(form, "FontSelectorFilesButton")->click();

        auto items = rvtest::child<QGroupBox>(form, "RadioGroupLangue")->findChildren<QRadioButton *>();
        // Index 1 is the second radio button in the group's child order; the running window's
        // language number is expected to follow the click at once.
        items.at(1)->click();
        QCOMPARE(window.languageNumber(), 1);
        visited = true;
        form->close();
    });
    open->trigger();
    // visited proves the handler ran; had the form never opened, trigger() would have returned
    // without any of the checks above.
    QVERIFY(visited);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(list->font().pointSize(), 22);

    // The three choices are also expected written to the Preferences key, read back here with
    // read-only access.
    SettingsKey key(SettingsKey::Access::ReadOnly);
    QVERIFY(key.openKey(QStringLiteral("Preferences"), false));
    QCOMPARE(key.readInteger(QStringLiteral("FnumLangue")), 1);
    QCOMPARE(key.readInteger(QStringLiteral("ShellList.FontSize")), 22);
    QCOMPARE(key.readBool(QStringLiteral("CheckBoxToolBarText.Checked")), false);
}

RV_TEST_MAIN(tst_MainformPrefs)
#include "tst_mainformprefs.moc"
