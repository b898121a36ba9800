/*
 * Checks the datecalc helpers on table-driven rows: day of year, ISO week and quarter of a date,
 * the date of a typed day number, years-months-days differences and their French wording, adding
 * signed time amounts, date patterns with locale names, and unescaping of notes. Each _data
 * function builds the rows and its partner fetches them and compares the helper's result. No state
 * is shared between the test functions.
 */
#include "DateCalculations.h"
#include "TestEnv.h"

using namespace datecalc;

class tst_DateCalculations : public QObject
{
    Q_OBJECT
private slots:
    void dateFacts_data();
    void dateFacts();
    void typedDayNumber_data();
    void typedDayNumber();
    void difference_data();
    void difference();
    void differenceText_data();
    void differenceText();
    void amounts_data();
    void amounts();
    void formatPatterns_data();
    void formatPatterns();
    void notes_data();
    void notes();
};

void tst_DateCalculations::dateFacts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("week");
    QTest::addColumn<int>("quarter");
    QTest::newRow("31 Dec 2025") << QDate(2025, 12, 31) << 365 << 1 << 4;
    // 1 January 2021 is a Friday, so under ISO rules it belongs to the last week of 2020, week 53.
    // Likewise 31 December 2025 and 31 December 2024 already fall in week 1 of the following year.
    QTest::newRow("1 Jan 2021, a Friday") << QDate(2021, 1, 1) << 1 << 53 << 1;
    QTest::newRow("31 Dec 2024, leap") << QDate(2024, 12, 31) << 366 << 1 << 4;
    // 30 September and 1 October 2026 share ISO week 40 but lie on either side of the boundary
    // between the third and fourth quarters.
    QTest::newRow("30 Sep 2026") << QDate(2026, 9, 30) << 273 << 40 << 3;
    QTest::newRow("1 Oct 2026") << QDate(2026, 10, 1) << 274 << 40 << 4;
}

void tst_DateCalculations::dateFacts()
{
    QFETCH(QDate, date);
    QFETCH(int, day);
    QFETCH(int, week);
    QFETCH(int, quarter);
    QCOMPARE(dayOfYear(date), day);
    QCOMPARE(isoWeek(date), week);
    QCOMPARE(datecalc::quarter(date), quarter);
}

void tst_DateCalculations::typedDayNumber_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");
    // Day numbers are counted within 2026, a common year, so only 1 to 365 are valid and anything
    // outside gives an invalid QDate.
    QTest::newRow("32: 1 February") << 32 << QDate(2026, 2, 1);
    QTest::newRow("365 of a common year") << 365 << QDate(2026, 12, 31);
    QTest::newRow("0 refused") << 0 << QDate();
    QTest::newRow("366 refused") << 366 << QDate();
    QTest::newRow("400 refused") << 400 << QDate();
}

void tst_DateCalculations::typedDayNumber()
{
    QFETCH(int, day);
    QFETCH(QDate, expected);
    QCOMPARE(dateOfDayNumber(2026, day), expected);
}

void tst_DateCalculations::difference_data()
{
    QTest::addColumn<QDate>("a");
    QTest::addColumn<QDate>("b");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("days");
    // Both long rows fit borrowing the length of the earlier date's month when the day count goes
    // negative. With January's 31, 1 - 31 + 31 gives 1 day; with June's 30, 10 - 15 + 30 gives 25
    // days.
    QTest::newRow("31/01 to 01/03/2024: January borrowed") << QDate(2024, 1, 31) << QDate(2024, 3, 1) << 0 << 1 << 1;
    QTest::newRow("15/06/2020 to 10/06/2024") << QDate(2020, 6, 15) << QDate(2024, 6, 10) << 3 << 11 << 25;
    QTest::newRow("one year exactly") << QDate(2023, 5, 4) << QDate(2024, 5, 4) << 1 << 0 << 0;
    QTest::newRow("across the new year") << QDate(2023, 12, 31) << QDate(2024, 1, 1) << 0 << 0 << 1;
    QTest::newRow("same day") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << 0 << 0 << 0;
}

void tst_DateCalculations::difference()
{
    QFETCH(QDate, a);
    QFETCH(QDate, b);
    QFETCH(int, years);
    QFETCH(int, months);
    QFETCH(int, days);
    const YearsMonthsDays expected{years, months, days};
    QCOMPARE(yearsMonthsDays(a, b), expected);
    // The arguments are also swapped, so the difference must not depend on which date comes first.
    QCOMPARE(yearsMonthsDays(b, a), expected);
}

void tst_DateCalculations::differenceText_data()
{
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    // Each nonzero part is followed by a space, the last one included. Zero parts are left out,
    // and all zeros give an empty string.
    QTest::newRow("plurals") << 3 << 11 << 25 << "3 ans 11 mois 25 jours ";
    QTest::newRow("singulars") << 1 << 1 << 1 << "1 an 1 mois 1 jour ";
    QTest::newRow("one year only") << 1 << 0 << 0 << "1 an ";
    QTest::newRow("nothing") << 0 << 0 << 0 << "";
}

void tst_DateCalculations::differenceText()
{
    QFETCH(int, years);
    QFETCH(int, months);
    QFETCH(int, days);
    QFETCH(QString, text);
    // "mois" serves for both one and several months, so the same word fills both places.
    const DifferenceWords words{QStringLiteral("an"), QStringLiteral("ans"), QStringLiteral("mois"),
                                QStringLiteral("jour"), QStringLiteral("jours")};
    QCOMPARE(datecalc::differenceText({years, months, days}, words), text);
}

void tst_DateCalculations::amounts_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QList<qint64>>("values");   // days, hours, minutes, seconds; negative subtracts
    QTest::addColumn<QDateTime>("expected");     // invalid: nothing to compute
    const QDateTime start(QDate(2024, 1, 31), QTime(10, 0));
    QTest::newRow("+1 day +2 hours") << start << QList<qint64>{1, 2, 0, 0} << QDateTime(QDate(2024, 2, 1), QTime(12, 0));
    QTest::newRow("hours only") << start << QList<qint64>{0, 5, 0, 0} << QDateTime(QDate(2024, 1, 31), QTime(15, 0));
    QTest::newRow("-1 day -30 s") << start << QList<qint64>{-1, 0, 0, -30} << QDateTime(QDate(2024, 1, 30), QTime(9, 59, 30));
    // 23:00 plus 90 minutes crosses midnight into 29 February, the leap day of 2024.
    QTest::newRow("+90 minutes into the next day") << QDateTime(QDate(2024, 2, 28), QTime(23, 0)) << QList<qint64>{0, 0, 90, 0}
                                                    << QDateTime(QDate(2024, 2, 29), QTime(0, 30));
    // When all four amounts are zero there is no result at all, rather than the start returned
    // unchanged.
    QTest::newRow("nothing at least 1") << start << QList<qint64>{0, 0, 0, 0} << QDateTime();
}

void tst_DateCalculations::amounts()
{
    QFETCH(QDateTime, start);
    QFETCH(QList<qint64>, values);
    QFETCH(QDateTime, expected);
    // Splits a signed test value into a magnitude and an add flag. Zero counts as adding, and -30
    // becomes 30 to subtract.
    const auto amount = [](qint64 v) { return TimeAmount{v < 0 ? -v : v, v >= 0}; };
    const TimeAmounts a{amount(values[0]), amount(values[1]), amount(values[2]), amount(values[3])};
    const std::optional<QDateTime> result = applyAmounts(start, a);
    QCOMPARE(result.has_value(), expected.isValid());
    if (result) {
        QCOMPARE(*result, expected);
        // A second call with the same input must give the same value, so applyAmounts keeps no
        // state between calls.
        QCOMPARE(applyAmounts(start, a), result);   // computing again gives the same
    }
}

void tst_DateCalculations::formatPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Every row formats Thursday 1 February 2024 12:05:09. "mm" means minutes right after hours
    // and months elsewhere, "n" also means minutes, and text in single or double quotes is copied
    // as is.
    QTest::newRow("French words") << "dddd d mmmm yyyy" << "fr_FR" << "jeudi 1 février 2024";
    QTest::newRow("English words") << "dddd, mmmm d, yyyy" << "en_US" << "Thursday, February 1, 2024";
    QTest::newRow("numbers and minutes after hours") << "dd/mm/yy hh:mm:ss" << "fr_FR" << "01/02/24 12:05:09";
    QTest::newRow("n for minutes, quoted text") << "h'h'nn \"le\" ddd" << "fr_FR" << "12h05 le jeu.";
}

void tst_DateCalculations::formatPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QDateTime when(QDate(2024, 2, 1), QTime(12, 5, 9));
    QCOMPARE(formatDate(when, pattern, QLocale(locale)), text);
}

void tst_DateCalculations::notes_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    // The doubled backslashes make raw hold a backslash followed by n. Outer spaces are dropped.
    QTest::newRow("line feeds") << "  a\\nb  " << "a\nb";
    QTest::newRow("carriage return") << "a\\r\\nb" << "a\r\nb";
    QTest::newRow("doubled backslash") << "C:\\\\dossier" << "C:\\dossier";
}

void tst_DateCalculations::notes()
{
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QCOMPARE(unescapeNote(raw), text);
}

RV_TEST_MAIN_CORE(tst_DateCalculations)
#include "tst_datecalculations.moc"
