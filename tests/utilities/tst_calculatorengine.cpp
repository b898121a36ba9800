/*
 * Drives CalculatorEngine through typed key strings and checks the final display, one data row per
 * behaviour. keySequences replays each row's keys in order on a fresh engine. It compares the
 * display as a string, with any error state collapsed to "E", so error rows need not know the
 * engine's error text.
 */
#include "CalculatorEngine.h"
#include "TestEnv.h"

class tst_CalculatorEngine : public QObject
{
    Q_OBJECT
private slots:
    void keySequences_data();
    void keySequences();
};

void tst_CalculatorEngine::keySequences_data()
{
    // Keys as typed on the keyboard: "c" stands for C (Escape), "m"/"r"/"p"/"q" for MS, MR,
    // M+ and M-, "n" for the sign key, "<" for Backspace. "E" is the error display.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::newRow("addition") << "12+30=" << "42";
    QTest::newRow("left to right") << "2+3*4=" << "20";
    QTest::newRow("operator shows running total") << "2+3*" << "5";
    // The minus replaces the pending times, so this computes 6 - 2.
    QTest::newRow("second operator replaces the first") << "6*-2=" << "4";
    // The second equals repeats the last operation: 2 + 3 gives 5, then + 3 again gives 8.
    QTest::newRow("equals repeats") << "2+3==" << "8";
    QTest::newRow("decimal comma typed") << "1,5+1.25=" << "2,75";
    QTest::newRow("no float noise") << "0,1+0,2=" << "0,3";
    QTest::newRow("division") << "1/4=" << "0,25";
    QTest::newRow("division by zero") << "5/0=" << "E";
    QTest::newRow("digit after error starts over") << "5/0=7+1=" << "8";
    // Percent works from the first operand: 10% of 200 is 20, so 200 + 20 gives 220. Under times,
    // 20% becomes 0,2, and 50 × 0,2 gives 10.
    QTest::newRow("percent of first operand") << "200+10%=" << "220";
    QTest::newRow("percent with times") << "50*20%=" << "10";
    QTest::newRow("sign while typing") << "5n+2=" << "-3";
    QTest::newRow("sign of a result") << "2+3=n" << "-5";
    // Two backspaces leave 1, then 4 gives 14.
    QTest::newRow("backspace") << "123<<4" << "14";
    QTest::newRow("clear keeps memory") << "9mc1+r=" << "10";
    QTest::newRow("memory add and subtract") << "5p3pq2q9r" << "3";   // 5 + 3 - 3 - 2
    QTest::newRow("one point only") << "1,,5" << "1,5";
    QTest::newRow("digits capped") << "1234567890123456789" << "123456789012345";
}

void tst_CalculatorEngine::keySequences()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);
    // A new engine for each row, so memory and pending operations never carry over between rows.
    CalculatorEngine calc;
    for (QChar c : keys) {
        switch (c.unicode()) {
        case 'c': calc.press(CalculatorEngine::Key::Clear); break;
        case 'm': calc.press(CalculatorEngine::Key::MemoryStore); break;
        case 'r': calc.press(CalculatorEngine::Key::MemoryRecall); break;
        case 'p': calc.press(CalculatorEngine::Key::MemoryAdd); break;
        case 'q': calc.press(CalculatorEngine::Key::MemorySubtract); break;
        case 'n': calc.press(CalculatorEngine::Key::Sign); break;
        // Backspace goes through type() as '\b' and its return value is not checked. Every other
        // character must be accepted.
        case '<': calc.type(QLatin1Char('\b')); break;
        default: QVERIFY(calc.type(c));
        }
    }
    QCOMPARE(calc.isError() ? QStringLiteral("E") : calc.display(), display);
}

RV_TEST_MAIN_CORE(tst_CalculatorEngine)
#include "tst_calculatorengine.moc"
