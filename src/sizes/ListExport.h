#pragma once
// The writers of the listing export: a table of four text columns (name, size, type,
// modification) with a few header lines, written to a file in one of the formats below.
// GUI-free (QtCore, libxlsxwriter, libzip, SQLite); the PDF and the clipboard, which need the
// GUI, are written by ListExportGui.h on top of these.
//
// Every file is written under a temporary name in the target's folder and renamed over the
// target only once it is complete, so a failed export (a full disk, a folder that cannot be
// written) leaves what was there before untouched. Texts are written as they are, with each
// format's special characters escaped; characters that XML cannot hold (control characters
// other than tab and line breaks) become U+FFFD in the XML-based formats.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

using ExportRow = std::array<QString, 4>;

struct ExportTable
{
    QStringList header;             // lines written above the table; empty lines count
    std::vector<ExportRow> rows;    // in the order given
};

// The four columns: field name (also the SQL column), caption, width in characters.
struct ExportColumn
{
    const char *name;
    const char *caption;
    int width;
};
const std::array<ExportColumn, 4> &exportColumns();
// The column written right-aligned (the size).
inline constexpr int kExportRightColumn = 1;

enum class ExportFormat { Xlsx, Odt, Rtf, Html, Xml, Csv, Text, Pdf, Clipboard, Sqlite };

// The formats in the order the export dialog offers them.
const std::vector<ExportFormat> &exportFormats();
// The file suffix without the dot ("xlsx"); empty for the clipboard.
QString exportSuffix(ExportFormat format);
// The format of a suffix (case-insensitive, with or without the dot); nullopt when unknown.
std::optional<ExportFormat> exportFormatForSuffix(QString suffix);

// Writes 'table' to 'path' in 'format' (any format but Pdf and Clipboard). Returns an empty
// text on success, else the reason, naming the path; the target is then as it was before.
QString writeExportFile(const ExportTable &table, ExportFormat format, const QString &path);

// The table as an HTML document (UTF-8), and as tab-separated text with one line per row
// (tabs and line breaks inside a cell become blanks): the two forms of the clipboard.
QByteArray exportHtml(const ExportTable &table);
QString exportTabText(const ExportTable &table);

// The escapes of each format, for one cell.
QString htmlEscaped(const QString &text);
QString xmlSafe(const QString &text);     // drops nothing: invalid characters become U+FFFD
QByteArray rtfEscaped(const QString &text);
QString csvField(const QString &text, QChar separator = QLatin1Char(';'));
