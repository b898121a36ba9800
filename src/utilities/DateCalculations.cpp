/*
 * Answers calendar questions and does date arithmetic on Qt date types, without widgets.
 * formatDate() walks a pattern from left to right. At each step it takes quoted text, am/pm or a
 * run of one letter, and hands day and month runs to helpers; a flag makes m and mm read as
 * minutes right after an hour run. yearsMonthsDays() counts a difference that differenceText()
 * then puts into words, and applyAmounts() moves a time on the wall clock.
 */
#include "DateCalculations.h"

namespace datecalc {

int dayOfYear(const QDate &date)
{
    return date.dayOfYear();
}

int isoWeek(const QDate &date)
{
    return date.weekNumber();
}

int quarter(const QDate &date)
{
    // Months 1 to 3 give 1 and months 10 to 12 give 4; May gives (5 - 1) / 3 + 1 = 2.
    return (date.month() - 1) / 3 + 1;
}

QDate dateOfDayNumber(int year, int day)
{
    if (day < 1 || day > 365)
        return {};
    // Day 60 of 2024 is 1 January plus 59 days, which is 29 February.
    return QDate(year, 1, 1).addDays(day - 1);
}

namespace {

// The number of times 'c' repeats at 'i' (case ignored).
int runLength(const QString &pattern, qsizetype i, QChar c)
{
    int n = 0;
    // The caller passes 'c' already in lower case, so "DD" and "dd" both count 2.
    while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString twoDigits(int value, int width)
{
    // Width 1 has no padding, so 7 shows as "7" for d and as "07" for dd; wider runs pad to two.
    return width >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

QString dayPart(const QDateTime &when, int n, const QLocale &locale)
{
    const QDate date = when.date();
    switch (n) {
    case 1:
    case 2:
        return twoDigits(date.day(), n);
    case 3:
        return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    case 4:
        return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    case 5:
        return locale.toString(date, QLocale::ShortFormat);
    default:
        return locale.toString(date, QLocale::LongFormat);
    }
}

QString monthPart(const QDateTime &when, int n, bool minutes, const QLocale &locale)
{
    // Only m and mm become minutes; mmm and mmmm after an hour still give month names.
    if (minutes && n <= 2)
        return twoDigits(when.time().minute(), n);
    const int month = when.date().month();
    if (n <= 2)
        return twoDigits(month, n);
    return locale.monthName(month, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
}

} // namespace

QString formatDate(const QDateTime &when, const QString &pattern, const QLocale &locale)
{
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        if (pattern.at(i) == QLatin1Char('\'') || pattern.at(i) == QLatin1Char('"')) {
            // A quote with no closing quote takes the rest of the pattern as literal text.
            const qsizetype end = pattern.indexOf(pattern.at(i), i + 1);
            out += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // This is checked before letter runs, so the 'm' of am/pm is never read as a month.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += when.time().hour() < 12 ? locale.amText() : locale.pmText();
            i += 5;
            continue;
        }
        const int n = runLength(pattern, i, c);
        // Runs are capped at the widest form, so seven d's act as six and five m's as four. One or
        // two y's give the last two digits of the year (2024 gives "24"), and three or more give
        // the whole year.
        if (c == QLatin1Char('d'))
            out += dayPart(when, std::min(n, 6), locale);
        else if (c == QLatin1Char('m'))
            out += monthPart(when, std::min(n, 4), afterHour, locale);
        else if (c == QLatin1Char('y'))
            out += n <= 2 ? twoDigits(when.date().year() % 100, 2) : QString::number(when.date().year());
        else if (c == QLatin1Char('h'))
            out += twoDigits(when.time().hour(), n);
        else if (c == QLatin1Char('n'))
            out += twoDigits(when.time().minute(), n);
        else if (c == QLatin1Char('s'))
            out += twoDigits(when.time().second(), n);
        else
            out += pattern.mid(i, n);
        // Non-letters such as ':' keep the flag, so "hh:mm" gives minutes while "hh dd mm" gives a
        // month. Quoted text and am/pm skip this step and leave the flag as it was.
        if (c == QLatin1Char('h'))
            afterHour = true;
        else if (c.isLetter())
            afterHour = false;
        i += n;
    }
    return out;
}

QString capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

YearsMonthsDays yearsMonthsDays(const QDate &a, const QDate &b)
{
    // Ordering the dates first makes the result the same for either argument order.
    const QDate early = std::min(a, b);
    const QDate late = std::max(a, b);
    YearsMonthsDays r;
    r.years = late.year() - early.year();
    int m = late.month();
    // Traced: 15/11/2023 to 10/02/2024 gives years 0 and months 14 - 11 = 3 here; the day borrow
    // below then makes 2 months and 30 + 10 - 15 = 25 days.
    if (late.month() < early.month()) {
        --r.years;
        m += 12;
    }
    r.months = m - early.month();
    if (late.day() < early.day()) {
        // With no whole month to give back, a year turns into 11 months: 15/01/2023 to 10/01/2024
        // gives 0 years, 11 months and 31 + 10 - 15 = 26 days.
        if (r.months <= 0) {
            --r.years;
            r.months = 11;
        } else {
            --r.months;
        }
        r.days = early.daysInMonth() + late.day() - early.day();
    } else {
        r.days = late.day() - early.day();
    }
    return r;
}

QString differenceText(const YearsMonthsDays &d, const DifferenceWords &words)
{
    QString text;
    const auto part = [&text](int value, const QString &word) {
        // A single month also uses words.months, since no singular month word exists.
        text += QString::number(value) + QLatin1Char(' ') + word + QLatin1Char(' ');
    };
    if (d.years > 0)
        part(d.years, d.years > 1 ? words.years : words.year);
    if (d.months > 0)
        part(d.months, words.months);
    if (d.days > 0)
        part(d.days, d.days > 1 ? words.days : words.day);
    return text;
}

std::optional<QDateTime> applyAmounts(const QDateTime &start, const TimeAmounts &amounts)
{
    // Computed on a zone-less copy of the wall clock, then read back as local time.
    QDateTime clock(start.date(), start.time(), Qt::UTC);
    bool changed = false;
    const auto apply = [&](const TimeAmount &a, qint64 secondsPerUnit) {
        // Zero and negative amounts are skipped; the direction comes only from 'add'.
        if (a.amount < 1)
            return;
        clock = clock.addSecs((a.add ? 1 : -1) * a.amount * secondsPerUnit);
        changed = true;
    };
    apply(amounts.days, 86400);
    apply(amounts.hours, 3600);
    apply(amounts.minutes, 60);
    apply(amounts.seconds, 1);
    if (!changed)
        return std::nullopt;
    // A UTC start stays UTC; any other time spec, a fixed offset included, comes back as local
    // time.
    return QDateTime(clock.date(), clock.time(), start.timeSpec() == Qt::UTC ? Qt::UTC : Qt::LocalTime);
}

QString unescapeNote(const QString &text)
{
    QString out = text.trimmed();
    // Trimming comes before unescaping, so a "\n" at the end of the stored line still becomes a
    // line feed.
    out.replace(QLatin1String("\\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\\r"), QLatin1String("\r"));
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out;
}

QString datePatternOfLanguage(int codeLang)
{
    // Code 1 gives month first, and every other code, 0 and negatives included, gives day first.
    return codeLang == 1 ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy");
}

} // namespace datecalc
