/*
 * Drives five tool windows the way a user would: the password generator, date information, time
 * calculations, calculator and shutdown timer. Each window's widgets are looked up by their object
 * names. The date window takes a fixed now. The shutdown window reads a clock lambda over m_now
 * and powers off through FakePower, so a test moves time by assigning m_now and reads call counts
 * instead of switching anything off. Each test gets a fresh WindowFixture, which supplies the
 * language texts and collects the messages shown.
 */
#include "DateCalculations.h"
#include "FormCalculsTemporels.h"
#include "FormDate.h"
#include "FormPassGen.h"
#include "FormShutdown.h"
#include "PasswordBuilder.h"
#include "RVCalculator.h"
#include "TestEnv.h"
#include "WindowFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

// A power service that records what it is asked and never switches anything off.
class FakePower : public rv::platform::PowerControl
{
public:
    // Shared between the test and the fake: the window owns the fake, while the test keeps this
    // record to read the counts afterwards.
    struct Record
    {
        // What canPowerOff answers; false makes the shutdown window refuse to start.
        bool allowed = true;
        int queries = 0;
        int powerOffs = 0;
    };
    explicit FakePower(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    bool canPowerOff() override
    {
        ++m_record->queries;
        return m_record->allowed;
    }
    // Counts the call and reports success without touching the system; the error text pointer is
    // never written.
    bool powerOff(QString *) override
    {
        ++m_record->powerOffs;
        return true;
    }

private:
    std::shared_ptr<Record> m_record;
};

class tst_ToolWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void passwordFollowsTheControls_data();
    void passwordFollowsTheControls();
    void clipboardEmptiedOnCloseOnlyIfStillOurs_data();
    void clipboardEmptiedOnCloseOnlyIfStillOurs();

    void dateChosenInCalendar_data();
    void dateChosenInCalendar();
    void typedDayNumber_data();
    void typedDayNumber();

    void moveDateAndClear();
    void differencesInBothFields();
    void languageCodeOrdersDateBoxes_data();
    void languageCodeOrdersDateBoxes();
    void wheelOverPageScrolls();

    void calculatorFromKeyboard_data();
    void calculatorFromKeyboard();

    void shutdownCountdownTexts();
    void shutdownPastTargetStaysIdle();
    void shutdownCancel();
    void shutdownPowersOffOnceAtTheEnd();
    void shutdownRefusedBeforeStart();

private:
    TFormShutdown *openShutdown(bool allowed);
    void startAt(TFormShutdown *form, const QDateTime &target);

    std::unique_ptr<WindowFixture> m_fixture;
    // Recreated by openShutdown for each shutdown window.
    std::shared_ptr<FakePower::Record> m_power;
    // The clock the shutdown window reads; tests advance it to move the countdown.
    QDateTime m_now;
};

void tst_ToolWindows::init()
{
    m_fixture = std::make_unique<WindowFixture>();
}

void tst_ToolWindows::cleanup()
{
    m_fixture.reset();
    // Emptied so a password or note copied in one test is not seen by the next.
    QApplication::clipboard()->clear();
}

// ---- password generator

void tst_ToolWindows::passwordFollowsTheControls_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("separators");   // 0: box unticked
    QTest::addColumn<bool>("underscore");
    QTest::addColumn<QString>("shape");     // x: a character of the alphabet
    // Type 0 is letters, 1 digits and 2 both. A separator takes the place of a character, so 16
    // with one dash still has 16 characters, and 3 with 5 dashes gives five dashes before the
    // third character.
    QTest::newRow("defaults: 17 of both") << 2 << 17 << 0 << false << "xxxxxxxxxxxxxxxxx";
    QTest::newRow("16 with 1 dash") << 2 << 16 << 1 << false << "xxxxxxxx-xxxxxxx";
    QTest::newRow("17 with 1 dash") << 0 << 17 << 1 << false << "xxxxxxxx-xxxxxxxx";
    QTest::newRow("16 with 3 underscores") << 1 << 16 << 3 << true << "xxxx_xxxx_xxxx_x";
    QTest::newRow("3 with 5 dashes") << 2 << 3 << 5 << false << "-----x";
}

void tst_ToolWindows::passwordFollowsTheControls()
{
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(int, separators);
    QFETCH(bool, underscore);
    QFETCH(QString, shape);
    TFormPassGen form;
    auto *panel = child<QWidget>(&form, "PanelSeparateur");
    // The separator panel stays disabled until its box is ticked.
    QVERIFY(!panel->isEnabled());
    // The type buttons are numbered from 1, so rbgPwdType1 is type 0.
    child<QRadioButton>(&form, QByteArray("rbgPwdType" + QByteArray::number(type + 1)).constData())->click();
    child<QSpinBox>(&form, "SpinEditLongeur")->setValue(length);
    if (separators > 0) {
        child<QCheckBox>(&form, "cbxSep")->click();
        QVERIFY(panel->isEnabled());
        child<QSpinBox>(&form, "SpinEditNumSeparateur")->setValue(separators);
        child<QRadioButton>(&form, underscore ? "rbtSouligne" : "rbtTiret")->click();
    }
    child<QPushButton>(&form, "btnPwdGen")->click();
    const QString password = form.password();
    const QString alphabet = passgen::alphabet(type);
    QCOMPARE(password.size(), shape.size());
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape.at(i) == QLatin1Char('x'))
            QVERIFY2(alphabet.contains(password.at(i)), qPrintable(password));
        else
            QCOMPARE(password.at(i), shape.at(i));
    }
    // The strength label shows the entropy in whole bits, rounded as qRound does.
    QVERIFY(child<QLabel>(&form, "LabelForce")->text().contains(QString::number(qRound(passgen::entropyBits(password, alphabet)))));
}

void tst_ToolWindows::clipboardEmptiedOnCloseOnlyIfStillOurs_data()
{
    QTest::addColumn<bool>("userCopiedSince");
    QTest::newRow("still the password") << false;
    QTest::newRow("user copied something else") << true;
}

void tst_ToolWindows::clipboardEmptiedOnCloseOnlyIfStillOurs()
{
    QFETCH(bool, userCopiedSince);
    QClipboard *clipboard = QApplication::clipboard();
    TFormPassGen form;
    form.show();
    child<QPushButton>(&form, "btnPwdGen")->click();
    child<QPushButton>(&form, "BtnCopie")->click();
    // Copying puts exactly the password on the clipboard.
    QCOMPARE(clipboard->text(), form.password());
    if (userCopiedSince)
        clipboard->setText(QStringLiteral("notes"));
    form.close();
    // Closing empties the clipboard only if it still holds the password; other text copied since
    // is left in place.
    QCOMPARE(clipboard->text(), userCopiedSince ? QStringLiteral("notes") : QString());
}

// ---- date information

void tst_ToolWindows::dateChosenInCalendar_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("quarter");
    // These are the day of year, ISO week and quarter: 31 Dec 2025 is in week 1 of 2026, and 1 Jan
    // 2021 is in week 53 of 2020.
    QTest::newRow("31 Dec 2025") << QDate(2025, 12, 31) << 365 << "1" << "4";
    QTest::newRow("1 Jan 2021") << QDate(2021, 1, 1) << 1 << "53" << "1";
}

void tst_ToolWindows::dateChosenInCalendar()
{
    QFETCH(QDate, date);
    QFETCH(int, day);
    QFETCH(QString, week);
    QFETCH(QString, quarter);
    // A fixed now of 15 June 2026 keeps today's labels and the starting date the same on any run.
    TFormDate form(nullptr, QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    form.show();
    // Before a pick the label shows its caption, and after a date is chosen it shows StrDate.
    QCOMPARE(child<QLabel>(&form, "LabelAujourdhui")->text(), m_fixture->text("FormDate", "FormDate.LabelAujourdhui.Caption"));
    child<QDateEdit>(&form, "DateTimePicker")->setDate(date);
    QCOMPARE(child<QSpinBox>(&form, "NumJourEdit")->value(), day);
    QCOMPARE(child<QLabel>(&form, "LabelNumweek")->text(), week);
    QCOMPARE(child<QLabel>(&form, "LabelNumtrim")->text(), quarter);
    QCOMPARE(child<QLabel>(&form, "LabelAujourdhui")->text(), m_fixture->text("FormDate", "StrDate"));
    const QString words = child<QLineEdit>(&form, "EditToday")->text();
    // The words field uses the app's date pattern and locale, with its first letter made upper
    // case.
    QCOMPARE(words, datecalc::capitalized(datecalc::formatDate(form.shownDate(), QStringLiteral("dddd d mmmm yyyy"), AppFormatSettings().locale)));
    QVERIFY(words.at(0).isUpper());
}

void tst_ToolWindows::typedDayNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("shown");
    // 15 June 2026 is day 166 (151 days through May, plus 15). Typing 32 shows 1 February, while 0
    // and 400 leave both the box and the shown date at day 166.
    QTest::newRow("32: 1 February") << "32" << 32 << QDate(2026, 2, 1);
    QTest::newRow("0 refused") << "0" << 166 << QDate(2026, 6, 15);
    QTest::newRow("400 refused") << "400" << 166 << QDate(2026, 6, 15);
}

void tst_ToolWindows::typedDayNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, day);
    QFETCH(QDate, shown);
    TFormDate form(nullptr, QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    form.show();
    auto *box = child<QSpinBox>(&form, "NumJourEdit");
    box->setFocus();
    // Focus and select-all make the typed digits replace the current value instead of being added
    // to it.
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), day);
    QCOMPARE(form.shownDate().date(), shown);
    QVERIFY(form.isVisible());   // Enter is the day number's, not the dialog's
}

// ---- time calculations

void tst_ToolWindows::moveDateAndClear()
{
    // The scoped pointer deletes the window, which has no parent, at the end of the test.
    auto *form = new TFormCalculsTemporels(nullptr);
    QScopedPointer<QWidget> guard(form);
    form->show();
    child<QDateTimeEdit>(form, "DateTimeDepart")->setDateTime(QDateTime(QDate(2024, 1, 31), QTime(10, 0)));
    child<QSpinBox>(form, "NBjours")->setValue(1);
    child<QSpinBox>(form, "NBheures")->setValue(2);
    auto *result = child<QLineEdit>(form, "LabelResultatText1");
    const auto expected = [](const QDateTime &when) {
        return datecalc::formatDate(when, QStringLiteral("dddd d mmmm yyyy hh:nn:ss"), AppFormatSettings().locale);
    };
    // The result is computed from the start date each time, so a second click does not move it
    // further: 31 Jan 10:00 plus 1 day and 2 hours is 1 Feb 12:00.
    for (int i = 0; i < 2; ++i) {   // again gives the same
        child<QPushButton>(form, "ButtonCalcul")->click();
        QCOMPARE(result->text(), expected(QDateTime(QDate(2024, 2, 1), QTime(12, 0))));
    }
    // The minus button subtracts only the days; the two hours are still added, giving 30 Jan
    // 12:00.
    child<QToolButton>(form, "JoursMoins")->click();
    child<QPushButton>(form, "ButtonCalcul")->click();
    QCOMPARE(result->text(), expected(QDateTime(QDate(2024, 1, 30), QTime(12, 0))));
    child<QPushButton>(form, "JoursEffacer")->click();   // clears the days, "+" down, computes
    QCOMPARE(child<QSpinBox>(form, "NBjours")->value(), 0);
    QVERIFY(child<QToolButton>(form, "JoursPlus")->isChecked());
    // With the days cleared only the two hours remain, giving 31 Jan 12:00.
    QCOMPARE(result->text(), expected(QDateTime(QDate(2024, 1, 31), QTime(12, 0))));
}

void tst_ToolWindows::differencesInBothFields()
{
    QScopedPointer<TFormCalculsTemporels> form(new TFormCalculsTemporels(nullptr));
    form->show();
    auto *low = child<QDateEdit>(form.get(), "DateInf");
    auto *high = child<QDateEdit>(form.get(), "DateSup");
    auto *result = child<QLineEdit>(form.get(), "LabelResultatText3");
    low->setDate(QDate(2024, 6, 10));       // either order
    high->setDate(QDate(2020, 6, 15));
    // The lower box holds the later date, and the difference is still the one shown.
    child<QPushButton>(form.get(), "BtnCalculDiff")->click();
    QCOMPARE(result->text(), QStringLiteral("3 ans 11 mois 25 jours "));
    high->setDate(QDate(2024, 6, 10));      // equal dates keep the previous text
    child<QPushButton>(form.get(), "BtnCalculDiff")->click();
    QCOMPARE(result->text(), QStringLiteral("3 ans 11 mois 25 jours "));
    child<QDateEdit>(form.get(), "DateBirthday")->setDate(QDate::currentDate().addYears(-1));
    // A birthday exactly one year before today gives the singular "1 an ".
    child<QPushButton>(form.get(), "BtnCalculAge")->click();
    QCOMPARE(child<QLineEdit>(form.get(), "LabelResultatText2")->text(), QStringLiteral("1 an "));
    // The explanation label is expected to hold two lines.
    QCOMPARE(child<QLabel>(form.get(), "Memo1")->text().count(QLatin1Char('\n')), 1);
}

void tst_ToolWindows::languageCodeOrdersDateBoxes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0: day first") << "0" << "31/01/2024";
    QTest::newRow("1: month first") << "1" << "01/31/2024";
    QTest::newRow("other: day first") << "7" << "31/01/2024";
}

void tst_ToolWindows::languageCodeOrdersDateBoxes()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    LanguageFile language;
    // A one-entry language file sets StrCodeLang, installed before the window is built and removed
    // at the end so later tests use the default language.
    language.parse("[FenetrePrincipale]\nStrCodeLang=" + code.toLatin1() + "\n");
    setAppLanguageFile(&language);
    QScopedPointer<TFormCalculsTemporels> form(new TFormCalculsTemporels(nullptr));
    auto *box = child<QDateEdit>(form.get(), "DateInf");
    box->setDate(QDate(2024, 1, 31));
    // 31 January 2024 reads 31/01/2024 for code 0 or an unknown code, and 01/31/2024 for code 1.
    QCOMPARE(box->text(), text);
    setAppLanguageFile(nullptr);
}

void tst_ToolWindows::wheelOverPageScrolls()
{
    QScopedPointer<TFormCalculsTemporels> form(new TFormCalculsTemporels(nullptr));
    // Small enough that the page overflows, so the vertical bar has a range.
    form->resize(500, 200);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *area = child<QScrollArea>(form.get(), "ScrollBox");
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const auto turn = [&](int delta) {
        const QPointF at(5, 5);
        // Sent to the page widget inside the scroll area, not to the area itself, at a point near
        // its top-left corner.
        QWheelEvent event(at, area->widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->widget(), &event);
    };
    turn(-120);   // toward the user: down
    // One notch of -120 scrolls down by twice wheelScrollLines single steps, capped at the
    // maximum; the notch back returns to 0.
    QCOMPARE(bar->value(), std::min(bar->maximum(), 2 * QApplication::wheelScrollLines() * bar->singleStep()));
    turn(120);
    QCOMPARE(bar->value(), 0);
}

// ---- calculator

void tst_ToolWindows::calculatorFromKeyboard_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    // Comma and point are both read as the decimal separator and the result shows a comma; Return
    // and = both compute.
    QTest::newRow("decimal comma") << "1,5+1.25\r" << "2,75";
    // A display starting with Str names a language text of the FormCalculsTemporels section.
    QTest::newRow("division by zero") << "5/0=" << "StrErreurCalcul";
    // The percent is taken of the first operand: 10 % of 200 is 20, added to 200.
    QTest::newRow("percent") << "200+10%=" << "220";
}

void tst_ToolWindows::calculatorFromKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);
    RVCalculator calculator;
    calculator.show();
    QCOMPARE(calculator.windowTitle(), QStringLiteral("Calculatrice"));
    for (QChar c : keys) {
        // Return is sent as a key press, not as a typed character.
        if (c == QLatin1Char('\r'))
            QTest::keyClick(&calculator, Qt::Key_Return);
        else
            QTest::keyClicks(&calculator, QString(c));
    }
    if (display.startsWith(QLatin1String("Str")))
        display = m_fixture->text("FormCalculsTemporels", display.toLatin1().constData());
    QCOMPARE(calculator.displayText(), display);
    // Return must not close the calculator window.
    QVERIFY(calculator.isVisible());
}

// ---- shutdown timer

TFormShutdown *tst_ToolWindows::openShutdown(bool allowed)
{
    // A new record each time, so the counts start at zero for every window.
    m_power = std::make_shared<FakePower::Record>();
    m_power->allowed = allowed;
    // 10:00:00 on 2 March 2026, the base for the default picker time and every target below.
    m_now = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0));
    // The window owns the fake, and the clock lambda reads m_now on each call; the caller owns the
    // returned window.
    auto *form = new TFormShutdown(nullptr, std::make_unique<FakePower>(m_power), [this] { return m_now; });
    form->show();
    return form;
}

void tst_ToolWindows::startAt(TFormShutdown *form, const QDateTime &target)
{
    // Date first, then time, then the start button.
    child<QDateEdit>(form, "ShutdownDatePicker")->setDate(target.date());
    child<QTimeEdit>(form, "ShutdownTimePicker")->setTime(target.time());
    child<QPushButton>(form, "RzShutdownDemarrer")->click();
}

void tst_ToolWindows::shutdownCountdownTexts()
{
    QScopedPointer<TFormShutdown> form(openShutdown(true));
    // The time picker starts three minutes after now.
    QCOMPARE(child<QTimeEdit>(form.get(), "ShutdownTimePicker")->time(), QTime(10, 3, 0));
    // The target is now plus 1 day, 2 hours and 5 seconds, that is 12:00:05 on the next day.
    startAt(form.get(), m_now.addSecs(86400 + 7200 + 5));
    QVERIFY(form->isCounting());
    auto *remaining = child<QLabel>(form.get(), "LabelRestant");
    auto *bar = child<QProgressBar>(form.get(), "DecompteProgressBar");
    // Until the first tick the remaining label shows "..." and the bar is full.
    QCOMPARE(remaining->text(), QStringLiteral("..."));
    QCOMPARE(bar->value(), 100);
    // The words of the language file joined as they stand, " le" keeping its blank.
    const QString target = child<QLabel>(form.get(), "LabelDownPC")->text();
    QVERIFY2(target.startsWith(QStringLiteral("Arrêt du système à 12:00:05 le ")) && target.endsWith(QLatin1Char('.')), qPrintable(target));
    QVERIFY(child<QLabel>(form.get(), "LabelDemarrage")->text().startsWith(QStringLiteral("Le décompte a démarré ")));
    QVERIFY(bar->isVisible());
    // QTRY_COMPARE waits for a tick of the window's timer; the clock has not moved, so the whole
    // span is still shown.
    QTRY_COMPARE(remaining->text(), QStringLiteral("1 jour 2 heures 5 secondes "));
    QCOMPARE(bar->value(), 100);   // 93604 of 93605 seconds
    // Each step moves the clock forward. After 86400 s, 7205 s remain, and after 7204 s more, 1 s
    // remains. After 500 ms more, half a second remains, shown as 0 seconde and still short of
    // power-off.
    const QList<std::pair<qint64, QString>> steps{{86400000, "2 heures 5 secondes "}, {7204000, "1 seconde "}, {500, "0 seconde "}};
    for (const auto &[forward, text] : steps) {
        m_now = m_now.addMSecs(forward);
        QTRY_COMPARE(remaining->text(), text);
    }
    // The target was not reached, so no power-off has happened.
    QCOMPARE(m_power->powerOffs, 0);
}

void tst_ToolWindows::shutdownPastTargetStaysIdle()
{
    QScopedPointer<TFormShutdown> form(openShutdown(true));
    startAt(form.get(), m_now.addSecs(-60));
    // One message, starting with the StrMauvaiseSaisie1 text and a CRLF.
    QCOMPARE(m_fixture->messages.size(), 1);
    QVERIFY(m_fixture->messages.first().startsWith(m_fixture->text("FormShutdown", "StrMauvaiseSaisie1") + QStringLiteral("\r\n")));
    QVERIFY(!form->isCounting());
    QVERIFY(child<QPushButton>(form.get(), "RzShutdownDemarrer")->isEnabled());
    QVERIFY(!child<QProgressBar>(form.get(), "DecompteProgressBar")->isVisible());
}

void tst_ToolWindows::shutdownCancel()
{
    QScopedPointer<TFormShutdown> form(openShutdown(true));
    startAt(form.get(), m_now.addSecs(180));
    // The pickers are locked while counting and unlocked again by Cancel.
    QVERIFY(!child<QDateEdit>(form.get(), "ShutdownDatePicker")->isEnabled());
    child<QPushButton>(form.get(), "RzShutdownCancel")->click();
    QVERIFY(!form->isCounting());
    QVERIFY(child<QDateEdit>(form.get(), "ShutdownDatePicker")->isEnabled());
    QVERIFY(child<QTimeEdit>(form.get(), "ShutdownTimePicker")->isEnabled());
    QVERIFY(!child<QPushButton>(form.get(), "RzShutdownCancel")->isEnabled());
    QVERIFY(!child<QProgressBar>(form.get(), "DecompteProgressBar")->isVisible());
    for (const char *label : {"LabelDemarrage", "LabelIlreste", "LabelRestant"})
        QVERIFY(child<QLabel>(form.get(), label)->text().isEmpty());
    QCOMPARE(child<QLabel>(form.get(), "LabelDownPC")->text(), m_fixture->text("FormShutdown", "StrMessageDepart"));
    // The clock is moved past the target, so a countdown still running would power off on its next
    // tick.
    m_now = m_now.addSecs(600);
    QTest::qWait(1200);   // a tick would have come by now: nothing may happen
    QCOMPARE(m_power->powerOffs, 0);
}

void tst_ToolWindows::shutdownPowersOffOnceAtTheEnd()
{
    QScopedPointer<TFormShutdown> form(openShutdown(true));
    // The target is 3 seconds ahead, then the clock jumps 5 seconds past now, so the next tick
    // finds the end reached.
    startAt(form.get(), m_now.addSecs(3));
    m_now = m_now.addSecs(5);
    QTRY_COMPARE(m_power->powerOffs, 1);
    QCOMPARE(child<QLabel>(form.get(), "LabelRestant")->text(), QStringLiteral("Arrêt en cours..."));
    QCOMPARE(child<QProgressBar>(form.get(), "DecompteProgressBar")->value(), 0);
    QVERIFY(!form->isCounting());
    // A later tick must not call powerOff a second time.
    QTest::qWait(1200);
    QCOMPARE(m_power->powerOffs, 1);
}

void tst_ToolWindows::shutdownRefusedBeforeStart()
{
    QScopedPointer<TFormShutdown> form(openShutdown(false));
    // canPowerOff answers false, so starting is refused with StrNonAutorise and the countdown
    // never begins.
    startAt(form.get(), m_now.addSecs(180));
    QCOMPARE(m_fixture->messages, QStringList{m_fixture->text("FormShutdown", "StrNonAutorise")});
    QVERIFY(!form->isCounting());
    QVERIFY(child<QPushButton>(form.get(), "RzShutdownDemarrer")->isEnabled());
    QCOMPARE(m_power->powerOffs, 0);
}

RV_TEST_MAIN(tst_ToolWindows)
#include "tst_toolwindows.moc"
