#pragma once
// The rules of the size chart that need no window: what a bar holds, how its value mark is
// written, and how the pages, the page buttons and the page counter follow the bars.
// GUI-free; any thread.
#include <QByteArray>
#include <QString>

// One item of the file list as the chart measures it.
struct ChartItem
{
    QString caption;       // as the list shows it
    QByteArray native;     // full path, the real bytes
    bool isFolder = false;
};

// The bar value of a measured size: whole megabytes (folders) or whole kilobytes (files),
// truncated; -1 when the size is negative (the item gives no bar).
qint64 chartValue(qint64 bytes, bool foldersMode);

// "n - caption   ": the label of the n-th bar (from 1).
QString chartBarLabel(int number, const QString &caption);

// Writes 'value' after a number pattern such as "#,##0 Mo" or "#,##0.00 Ko": the run of
// '#', '0', ',' and '.' is the number (',' asks for thousands groups, the count of '0' or
// '#' after '.' the decimals, the '0's before it the least digits); the text around it is
// kept. The separators are the program's. A pattern without digits is written before the
// plain number; an empty pattern gives the plain number.
QString formatChartValue(double value, const QString &pattern, QChar thousands, QChar decimal);

// The pages of 'bars' bars at 'perPage' a page: at least one.
int chartPageCount(int bars, int perPage);

// Which page buttons work, and whether they show, on 'page' of 'pageCount'.
struct ChartPageButtons
{
    bool visible = false;   // more than one page
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
};
ChartPageButtons chartPageButtons(int page, int pageCount);

// "Page 2 de 5" from the words of the language file.
QString chartPageCounter(int page, int pageCount, const QString &pageWord, const QString &ofWord);
