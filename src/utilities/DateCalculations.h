#pragma once
// Date facts and date arithmetic for the date and time-calculation windows. GUI-free.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace datecalc {

// Day of the year (1 for 1 January), ISO 8601 week number and quarter (1 to 4) of 'date'.
int dayOfYear(const QDate &date);
int isoWeek(const QDate &date);
int quarter(const QDate &date);

// 1 January of 'year' plus (day - 1) days; invalid unless 1 ≤ day ≤ 365 (day 366 of a leap
// year is chosen in the calendar, never typed).
QDate dateOfDayNumber(int year, int day);

// Formats 'when' with a pattern in the classic run-time syntax, with 'locale''s names:
// d dd (day), ddd dddd (short and long weekday), ddddd dddddd (the locale's short and long
// date), m mm (month, or minutes right after an hour), mmm mmmm (month names), yy yyyy,
// h hh, n nn (minutes), s ss, am/pm; text between quotes ('...' or "...") as it stands.
QString formatDate(const QDateTime &when, const QString &pattern, const QLocale &locale);
// The text with its first character in upper case (a weekday name in lower case starts with
// a capital).
QString capitalized(const QString &text);

// A whole-years, months and days difference.
struct YearsMonthsDays
{
    int years = 0;
    int months = 0;
    int days = 0;
    bool operator==(const YearsMonthsDays &) const = default;
};
// The difference between two dates in either order, the month borrowed for the days being
// the earlier date's month: 31/01/2024 to 01/03/2024 is 1 month 1 day.
YearsMonthsDays yearsMonthsDays(const QDate &a, const QDate &b);

// The unit words of a difference text.
struct DifferenceWords
{
    QString year, years, months, day, days;
};
// "3 ans 11 mois 25 jours ": each part that is above 0, number then word then a blank;
// empty when all three are 0.
QString differenceText(const YearsMonthsDays &difference, const DifferenceWords &words);

// Calculator 1's amounts; 'add' false subtracts. Amounts below 1 are ignored.
struct TimeAmount
{
    qint64 amount = 0;
    bool add = true;
};
struct TimeAmounts
{
    TimeAmount days, hours, minutes, seconds;
};
// 'start' moved by the amounts on the wall clock (a day is 24 hours of the clock, whatever
// a change of summer time does); nothing when no amount is at least 1.
std::optional<QDateTime> applyAmounts(const QDateTime &start, const TimeAmounts &amounts);

// A one-line note of the language file made multi-line: trimmed, then "\n" → line feed,
// "\r" → carriage return and "\\" → "\", in that order.
QString unescapeNote(const QString &text);

// The date-box pattern of a language's date order: 1 month first, any other day first.
QString datePatternOfLanguage(int codeLang);

} // namespace datecalc
