/*
 * Holds the chart's GUI-free rules: byte sizes become bar values, bars get numbered labels, and
 * values are written after a number pattern. The page count and the page-button states are derived
 * from the bar count. formatChartValue finds the pattern's number run and reads its grouping,
 * decimals and least digits. It then puts the written number back between the surrounding text.
 */
#include "SizeChartData.h"

#include <QRegularExpression>

#include <cmath>

qint64 chartValue(qint64 bytes, bool foldersMode)
{
    if (bytes < 0)
        return -1;
    // Integer division truncates: 5 000 000 bytes give 4 in folders mode and 4882 otherwise.
    return bytes / (foldersMode ? 1048576 : 1024);
}

QString chartBarLabel(int number, const QString &caption)
{
    return QString::number(number) + QStringLiteral(" - ") + caption + QStringLiteral("   ");
}

namespace {

bool isNumberChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

QString grouped(const QString &digits, QChar thousands)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1.234.567" with '.'.
        if (i > 0 && (n - i) % 3 == 0)
            out += thousands;
        out += digits[i];
    }
    return out;
}

} // namespace

QString formatChartValue(double value, const QString &pattern, QChar thousands, QChar decimal)
{
    // The number is the first run holding a digit placeholder.
    qsizetype start = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('#') || pattern[i] == QLatin1Char('0')) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return pattern + QString::number(value, 'f', 0);
    // The run extends back over any ',' or '.' written before the first placeholder.
    while (start > 0 && isNumberChar(pattern[start - 1]))
        --start;
    qsizetype end = start;
    while (end < pattern.size() && isNumberChar(pattern[end]))
        ++end;
    const QString numberFormat = pattern.mid(start, end - start);
    const qsizetype point = numberFormat.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? numberFormat : numberFormat.left(point);
    // Example: "#,##0.00 Mo" with 1234567.891 gives whole "#,##0", 2 decimals and 1 least digit.
    // The fixed text is "1234567.89", which ends as "1.234.567,89 Mo" with '.' and ','.
    const int decimals = point < 0 ? 0 : int(numberFormat.mid(point + 1).count(QLatin1Char('0')) + numberFormat.mid(point + 1).count(QLatin1Char('#')));
    const int leastDigits = int(whole.count(QLatin1Char('0')));

    const QString fixed = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? fixed : fixed.left(dot);
    while (integer.size() < leastDigits)
        integer.prepend(QLatin1Char('0'));
    if (integer == QLatin1String("0") && leastDigits == 0)
        integer.clear();   // "#.##" writes 0.5 as ",5", as number patterns do
    QString number = whole.contains(QLatin1Char(',')) ? grouped(integer, thousands) : integer;
    if (dot >= 0)
        number += decimal + fixed.mid(dot + 1);
    // A "#" pattern with a value of 0 empties the integer part, so "0" is written instead.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The minus is kept only when a non-zero digit was written, so -0.2 with no decimals gives
    // "0", not "-0".
    if (value < 0 && fixed.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        number.prepend(QLatin1Char('-'));
    return pattern.left(start) + number + pattern.mid(end);
}

int chartPageCount(int bars, int perPage)
{
    if (bars <= 0 || perPage <= 0)
        return 1;
    // Rounded up: 25 bars at 24 a page make 2 pages.
    return (bars + perPage - 1) / perPage;
}

ChartPageButtons chartPageButtons(int page, int pageCount)
{
    ChartPageButtons b;
    b.visible = pageCount > 1;
    // On a single page the next and last flags are set, but visible is false, so the panel is
    // hidden.
    if (page <= 1) {
        b.next = b.last = true;
    } else if (page >= pageCount) {
        b.first = b.previous = true;
    } else {
        b.first = b.previous = b.next = b.last = true;
    }
    return b;
}

QString chartPageCounter(int page, int pageCount, const QString &pageWord, const QString &ofWord)
{
    return pageWord + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') + ofWord + QLatin1Char(' ')
        + QString::number(pageCount);
}
