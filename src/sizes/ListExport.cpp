/*
 * Turns an ExportTable into a file in the chosen format. The RTF, HTML, XML and CSV writers build
 * the whole file in memory and hand the bytes to writeBytes. The spreadsheet, OpenDocument and
 * SQLite writers let their library write to a StagedFile's temporary path, then call commit to
 * rename it over the target once the library reports success. writeExportFile picks the writer and
 * returns an empty string or a message naming the path. exportColumns supplies the names, captions
 * and widths that all writers share. The text, spreadsheet and document writers put the header
 * lines first, then a caption row, then the rows in order; SQLite writes only the rows.
 */
#include "ListExport.h"

#include "FileStatus.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <memory>

using namespace rv::platform;

const std::array<ExportColumn, 4> &exportColumns()
{
    // Built once, on the first call. The array order fixes the column index used by ExportRow and
    // kExportRightColumn: index 1, "taille", is the right-aligned one.
    static const std::array<ExportColumn, 4> columns = {{
        {"nom", "Nom", 40},
        {"taille", "Taille", 8},
        {"type", "Type", 25},
        {"modifie", "Modification", 20},
    }};
    return columns;
}

const std::vector<ExportFormat> &exportFormats()
{
    // exportFormatForSuffix scans this list in order, so the first format whose suffix matches
    // wins.
    static const std::vector<ExportFormat> formats = {
        ExportFormat::Xlsx, ExportFormat::Odt, ExportFormat::Rtf, ExportFormat::Html, ExportFormat::Xml,
        ExportFormat::Pdf, ExportFormat::Csv, ExportFormat::Text, ExportFormat::Clipboard, ExportFormat::Sqlite,
    };
    return formats;
}

QString exportSuffix(ExportFormat format)
{
    // There is no default branch, so each enumerator is listed explicitly. Clipboard has no file
    // and falls through to the empty result.
    switch (format) {
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Odt: return QStringLiteral("odt");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::Xml: return QStringLiteral("xml");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Text: return QStringLiteral("txt");
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Sqlite: return QStringLiteral("sqlite");
    case ExportFormat::Clipboard: break;
    }
    return {};
}

std::optional<ExportFormat> exportFormatForSuffix(QString suffix)
{
    // Examples: ".HTM" becomes "htm" and gives Html; "db" gives Sqlite; "XLSX" gives Xlsx.
    suffix = suffix.toLower();
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // The extra aliases are checked before the loop because exportSuffix yields only one suffix
    // per format.
    if (suffix == QLatin1String("htm"))
        return ExportFormat::Html;
    if (suffix == QLatin1String("db") || suffix == QLatin1String("sqlite3"))
        return ExportFormat::Sqlite;
    for (ExportFormat format : exportFormats()) {
        // The isEmpty test keeps an empty suffix from matching Clipboard's empty suffix, so "" or
        // "." gives nullopt.
        if (!suffix.isEmpty() && exportSuffix(format) == suffix)
            return format;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Escapes

QString htmlEscaped(const QString &text)
{
    // xmlSafe runs first to replace forbidden control characters, then toHtmlEscaped handles <, >,
    // & and ". The apostrophe is replaced last. Example: "a'b<" becomes "a&#39;b&lt;".
    return xmlSafe(text).toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString xmlSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The test works per UTF-16 code unit, so surrogate halves pass unchanged. Below 0x20 only
        // tab, LF and CR are kept; at or above it, only U+FFFE and U+FFFF are refused. Example:
        // U+0001 becomes U+FFFD.
        const bool allowed = u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == '\t' || u == '\n' || u == '\r');
        if (!allowed)
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QByteArray rtfEscaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            out += '?';   // other control characters have no place in a cell
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN takes a signed 16-bit number; surrogate pairs go as two units. The '?' is
            // what readers without Unicode show.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QString csvField(const QString &text, QChar separator)
{
    // A field is quoted if it holds the separator, a quote or a line break, or if it starts or
    // ends with a blank. Other fields are returned as they are. Example: a"b becomes "a""b", and
    // x;y becomes "x;y".
    const bool quote = text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

// ---------------------------------------------------------------------------------------------
// The temporary file beside the target, renamed over it on commit and removed otherwise.

class StagedFile
{
public:
    explicit StagedFile(const QString &target) : m_target(target)
    {
        const QFileInfo info(target);
        // The template ".name.XXXXXX" is placed in the target's own folder, so the later rename
        // stays on one volume. QTemporaryFile fills in the X's with a unique suffix.
        QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        // Without this, the temporary file would vanish when 'file' goes out of scope at the end
        // of the constructor. Only its name is kept; the file is closed here.
        file.setAutoRemove(false);
        if (file.open())
            m_path = file.fileName();
        else
            m_error = QStringLiteral("%1 : %2").arg(target, file.errorString());
    }
    ~StagedFile()
    {
        // Every early return in the writers passes through here. The partial temporary file is
        // removed unless commit succeeded.
        if (!m_path.isEmpty() && !m_committed)
            QFile::remove(m_path);
    }
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QByteArray nativePath() const { return QFile::encodeName(m_path); }
    QString error() const { return m_error; }

    // Gives the new file the permissions of the file it replaces (a new file: read for all,
    // write for the owner), then renames it into place.
    QString commit()
    {
        // When the target does not exist yet, the new file gets read and write for the owner and
        // read for the group and others.
        QFile::Permissions perms = QFile::exists(m_target) ? QFile::permissions(m_target)
                                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                                 | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(m_path, perms);
        // When the rename fails, m_committed stays false, so the destructor deletes the temporary
        // file and the target keeps its old content. The message is built from errno.
        if (!renameAt(kWorkingFolder, nativePath().constData(), kWorkingFolder, QFile::encodeName(m_target).constData()))
            return QStringLiteral("%1 : %2").arg(m_target, errorText(errno));
        m_committed = true;
        return {};
    }

private:
    QString m_target;
    QString m_path;
    QString m_error;
    bool m_committed = false;
};

// The text formats go through QSaveFile, which writes beside the target, syncs and renames.
QString writeBytes(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    // The conditions short-circuit: a failed open, a short write or a failed commit all report the
    // file's error. An uncommitted QSaveFile discards its temporary file when destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1 : %2").arg(path, file.errorString());
    return {};
}

QString columnCaption(int column)
{
    // 'column' must be 0 to 3; it indexes the static four-column array.
    return QString::fromUtf8(exportColumns()[size_t(column)].caption);
}

// ---------------------------------------------------------------------------------------------
// Text formats

QByteArray csvBytes(const ExportTable &table)
{
    // The CSV layout uses semicolon separators and CRLF line ends, with the header lines each
    // quoted as a single field.
    static constexpr QChar kSeparator = QLatin1Char(';');
    QString out;
    // The reserve is only an estimate of 64 characters per row; longer content still grows the
    // string.
    out.reserve(int(table.rows.size()) * 64);
    out += QChar(0xFEFF);   // spreadsheet programs read the file as UTF-8 only with the mark
    for (const QString &line : table.header)
        out += csvField(line, kSeparator) + QLatin1String("\r\n");
    // This generic lambda takes any callable from column index to text. That lets the caption row
    // (columnCaption) and each data row share one formatting path.
    const auto writeRow = [&](const auto &cell) {
        for (int column = 0; column < 4; ++column) {
            if (column)
                out += kSeparator;
            out += csvField(cell(column), kSeparator);
        }
        out += QLatin1String("\r\n");
    };
    writeRow(columnCaption);
    for (const ExportRow &row : table.rows)
        writeRow([&row](int column) { return row[size_t(column)]; });
    return out.toUtf8();
}

QByteArray rtfBytes(const ExportTable &table)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n";
    for (const QString &line : table.header)
        out += rtfEscaped(line) + "\\par\n";
    // One table row: each cell ends at its right edge, in twips (a character is ~ 120).
    QByteArray rowStart = "\\trowd\\trgaph60";
    int edge = 0;
    for (const ExportColumn &column : exportColumns()) {
        // With the widths 40, 8, 25 and 20, the right edges come out at 4800, 5760, 8760 and 11160
        // twips.
        edge += column.width * 120;
        rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(edge);
    }
    const auto writeRow = [&](const auto &cell, bool bold) {
        out += rowStart + '\n';
        for (int column = 0; column < 4; ++column) {
            out += "\\pard\\intbl";
            out += column == kExportRightColumn ? "\\qr " : "\\ql ";
            // The bold group is closed around the cell text only, so the bold does not run into
            // the next cell.
            out += bold ? "{\\b " + rtfEscaped(cell(column)) + "}" : rtfEscaped(cell(column));
            out += "\\cell\n";
        }
        out += "\\row\n";
    };
    writeRow(columnCaption, true);
    for (const ExportRow &row : table.rows)
        writeRow([&row](int column) { return row[size_t(column)]; }, false);
    // The final \pard\par ends the table paragraph, and the closing brace ends the document group
    // opened on the first line.
    out += "\\pard\\par}\n";
    return out;
}

QByteArray xmlBytes(const ExportTable &table)
{
    QByteArray out;
    // Writing into a QByteArray, QXmlStreamWriter encodes as UTF-8 and escapes markup characters
    // in both text and attributes.
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("export"));
    xml.writeStartElement(QStringLiteral("header"));
    for (const QString &line : table.header)
        xml.writeTextElement(QStringLiteral("line"), xmlSafe(line));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("columns"));
    for (const ExportColumn &column : exportColumns()) {
        xml.writeStartElement(QStringLiteral("column"));
        // Column names, captions and widths are fixed constants, so they skip xmlSafe. Each row's
        // cells become elements named after the columns (nom, taille, type, modifie).
        xml.writeAttribute(QStringLiteral("name"), QString::fromUtf8(column.name));
        xml.writeAttribute(QStringLiteral("caption"), QString::fromUtf8(column.caption));
        xml.writeAttribute(QStringLiteral("width"), QString::number(column.width));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("rows"));
    for (const ExportRow &row : table.rows) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int column = 0; column < 4; ++column)
            xml.writeTextElement(QString::fromUtf8(exportColumns()[size_t(column)].name), xmlSafe(row[size_t(column)]));
        xml.writeEndElement();
    }
    // writeEndDocument closes the still-open rows and export elements.
    xml.writeEndDocument();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet

QString writeXlsx(const ExportTable &table, const QString &path)
{
    StagedFile staged(path);
    if (!staged.isValid())
        return staged.error();
    // Rows go to scratch files as they are written, so 100,000 rows take little memory. The
    // scratch files go to the temporary folder, not beside the target: the library keeps one
    // open when the target's volume fills up, and it must not pin a removable disk.
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    // In constant-memory mode the library needs rows written in increasing order. The loops below
    // only ever move 'line' forward.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(scratch.constData());
    options.use_zip64 = LXW_TRUE;
    // Nothing reaches the staged path until workbook_close.
    lxw_workbook *book = workbook_new_opt(staged.nativePath().constData(), &options);
    // If the workbook cannot be created, the StagedFile destructor removes the empty temporary
    // file.
    if (!book)
        return platformWord("CreationImpossible", "%1\u00a0: création impossible").arg(path);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet 1");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *right = workbook_add_format(book);
    format_set_align(right, LXW_ALIGN_RIGHT);
    lxw_format *boldRight = workbook_add_format(book);
    format_set_bold(boldRight);
    format_set_align(boldRight, LXW_ALIGN_RIGHT);
    // Setting a format on the size column makes it right-aligned even in cells written without
    // one. The width is given in characters.
    for (int column = 0; column < 4; ++column)
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), exportColumns()[size_t(column)].width,
                             column == kExportRightColumn ? right : nullptr);
    // The footer uses the spreadsheet's code syntax: &C centres the text, &P is the page number
    // and &N the page count.
    worksheet_set_footer(sheet, "&CPage &P of &N");

    lxw_row_t line = 0;
    const auto put = [&](lxw_row_t at, int column, const QString &text, lxw_format *format) {
        // Empty texts are not written at all, so those cells stay blank rather than holding empty
        // strings. xmlSafe is applied because the workbook is stored as XML.
        if (!text.isEmpty())
            worksheet_write_string(sheet, at, lxw_col_t(column), xmlSafe(text).toUtf8().constData(), format);
    };
    for (const QString &text : table.header)
        put(line++, 0, text, nullptr);
    for (int column = 0; column < 4; ++column)
        put(line, column, columnCaption(column), column == kExportRightColumn ? boldRight : bold);
    ++line;
    for (const ExportRow &row : table.rows) {
        for (int column = 0; column < 4; ++column)
            put(line, column, row[size_t(column)], column == kExportRightColumn ? right : nullptr);
        ++line;
    }
    // workbook_close writes the file and frees 'book' whether it succeeds or not. On failure the
    // temporary file is removed and the old target stays.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        return QStringLiteral("%1 : %2").arg(path, QString::fromUtf8(lxw_strerror(error)));
    return staged.commit();
}

// ---------------------------------------------------------------------------------------------
// Word-processor document (OpenDocument text), written as its three parts in a zip

QByteArray odtContent(const ExportTable &table)
{
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
    const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeNamespace(office, QStringLiteral("office"));
    xml.writeNamespace(text, QStringLiteral("text"));
    xml.writeNamespace(tableNs, QStringLiteral("table"));
    xml.writeNamespace(style, QStringLiteral("style"));
    xml.writeNamespace(fo, QStringLiteral("fo"));
    xml.writeStartElement(office, QStringLiteral("document-content"));
    xml.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(office, QStringLiteral("automatic-styles"));
    // Each writeAttribute call attaches to the empty element just opened before it. The four
    // styles L, R, H and HR are the ones named by the table cells below.
    const auto paragraphStyle = [&](const QString &name, const QString &align, bool bold) {
        xml.writeStartElement(style, QStringLiteral("style"));
        xml.writeAttribute(style, QStringLiteral("name"), name);
        xml.writeAttribute(style, QStringLiteral("family"), QStringLiteral("paragraph"));
        xml.writeEmptyElement(style, QStringLiteral("paragraph-properties"));
        xml.writeAttribute(fo, QStringLiteral("text-align"), align);
        xml.writeEmptyElement(style, QStringLiteral("text-properties"));
        xml.writeAttribute(fo, QStringLiteral("font-weight"), bold ? QStringLiteral("bold") : QStringLiteral("normal"));
        xml.writeEndElement();
    };
    paragraphStyle(QStringLiteral("L"), QStringLiteral("start"), false);
    paragraphStyle(QStringLiteral("R"), QStringLiteral("end"), false);
    paragraphStyle(QStringLiteral("H"), QStringLiteral("start"), true);
    paragraphStyle(QStringLiteral("HR"), QStringLiteral("end"), true);
    xml.writeEndElement();
    xml.writeStartElement(office, QStringLiteral("body"));
    xml.writeStartElement(office, QStringLiteral("text"));
    for (const QString &line : table.header)
        xml.writeTextElement(text, QStringLiteral("p"), xmlSafe(line));
    xml.writeStartElement(tableNs, QStringLiteral("table"));
    xml.writeAttribute(tableNs, QStringLiteral("name"), QStringLiteral("Export"));
    xml.writeEmptyElement(tableNs, QStringLiteral("table-column"));
    // A single table-column element, repeated four times, declares the four columns.
    xml.writeAttribute(tableNs, QStringLiteral("number-columns-repeated"), QStringLiteral("4"));
    const auto writeRow = [&](const auto &cell, bool heading) {
        xml.writeStartElement(tableNs, QStringLiteral("table-row"));
        for (int column = 0; column < 4; ++column) {
            xml.writeStartElement(tableNs, QStringLiteral("table-cell"));
            xml.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
            xml.writeStartElement(text, QStringLiteral("p"));
            const bool right = column == kExportRightColumn;
            xml.writeAttribute(text, QStringLiteral("style-name"),
                               heading ? (right ? QStringLiteral("HR") : QStringLiteral("H"))
                                       : (right ? QStringLiteral("R") : QStringLiteral("L")));
            xml.writeCharacters(xmlSafe(cell(column)));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    writeRow(columnCaption, true);
    for (const ExportRow &row : table.rows)
        writeRow([&row](int column) { return row[size_t(column)]; }, false);
    // writeEndDocument closes the table, text, body and document-content elements still open.
    xml.writeEndDocument();
    return out;
}

QString zipError(zip_t *archive, const QString &path)
{
    return QStringLiteral("%1 : %2").arg(path, QString::fromUtf8(zip_strerror(archive)));
}

QString writeOdt(const ExportTable &table, const QString &path)
{
    StagedFile staged(path);
    if (!staged.isValid())
        return staged.error();
    int openError = 0;
    // ZIP_TRUNCATE starts an empty archive over the empty temporary file that StagedFile created.
    zip_t *archive = zip_open(staged.nativePath().constData(), ZIP_TRUNCATE, &openError);
    if (!archive) {
        zip_error_t error;
        // zip_open gives only an integer code, so a zip_error_t is built from it to get the
        // message.
        zip_error_init_with_code(&error, openError);
        const QString message = QStringLiteral("%1 : %2").arg(path, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return message;
    }
    // The parts stay alive until zip_close, which reads them.
    const QByteArray mimetype = "application/vnd.oasis.opendocument.text";
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    const QByteArray content = odtContent(table);
    // Readers recognise the format by the first entry, stored uncompressed.
    const std::pair<const char *, const QByteArray *> parts[] = {
        {"mimetype", &mimetype}, {"META-INF/manifest.xml", &manifest}, {"content.xml", &content}};
    for (const auto &[name, bytes] : parts) {
        // With a freep of 0, libzip does not take ownership of the bytes; it reads them at
        // zip_close.
        zip_source_t *source = zip_source_buffer(archive, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // When zip_file_add fails it does not take the source, so the source is freed here.
            // zip_discard then drops the archive without writing.
            if (source)
                zip_source_free(source);
            const QString message = zipError(archive, path);
            zip_discard(archive);
            return message;
        }
        // Only the mimetype entry is stored uncompressed; the other entries keep the default
        // compression.
        if (bytes == &mimetype)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // When zip_close fails, the archive is still open and must be released with zip_discard.
    if (zip_close(archive) != 0) {
        const QString message = zipError(archive, path);
        zip_discard(archive);
        return message;
    }
    return staged.commit();
}

// ---------------------------------------------------------------------------------------------
// Desktop database: one table in an SQLite file

QString writeSqlite(const ExportTable &table, const QString &path)
{
    StagedFile staged(path);
    if (!staged.isValid())
        return staged.error();
    sqlite3 *raw = nullptr;
    // The flags do not include SQLITE_OPEN_CREATE. The staged file already exists and is empty,
    // which SQLite opens as an empty database.
    const int opened = sqlite3_open_v2(staged.nativePath().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // The handle is closed on every early return. It is created even when opening fails, so
    // sqlite3_errmsg can still report the reason.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    const auto failed = [&] { return QStringLiteral("%1 : %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db.get()))); };
    if (opened != SQLITE_OK)
        return failed();
    QByteArray create = "CREATE TABLE EXPORT_TABLE (";
    for (const ExportColumn &column : exportColumns())
        create += QByteArray(column.name) + (column.name == exportColumns().back().name ? " TEXT)" : " TEXT, ");
    // All the inserts run in one transaction. If a later step returns before COMMIT, closing the
    // handle rolls the transaction back, and the staged file is removed either way.
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db.get(), create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    sqlite3_stmt *rawInsert = nullptr;
    if (sqlite3_prepare_v2(db.get(), "INSERT INTO EXPORT_TABLE VALUES (?1, ?2, ?3, ?4)", -1, &rawInsert, nullptr) != SQLITE_OK)
        return failed();
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(rawInsert, &sqlite3_finalize);
    for (const ExportRow &row : table.rows) {
        for (int column = 0; column < 4; ++column) {
            const QByteArray cell = row[size_t(column)].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because 'cell' is destroyed at the end
            // of each iteration.
            sqlite3_bind_text(insert.get(), column + 1, cell.constData(), int(cell.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return failed();
        // The reset lets the one prepared statement be reused. The next row's bindings replace
        // these.
        sqlite3_reset(insert.get());
    }
    // The statement is finalized before the close, because closing with a statement still open
    // fails.
    insert.reset();
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    // release hands the handle over so the unique_ptr does not close it a second time, and the
    // close result is checked before the rename.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        return QStringLiteral("%1 : fermeture impossible").arg(path);
    return staged.commit();
}

} // namespace

QByteArray exportHtml(const ExportTable &table)
{
    // The inline stylesheet draws cell borders, and class "r" right-aligns the size column in both
    // the caption and the data cells.
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Export</title>\n"
                                 "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 6px}"
                                 ".r{text-align:right}</style>\n</head>\n<body>\n");
    for (const QString &line : table.header)
        out += QStringLiteral("<p>") + htmlEscaped(line) + QStringLiteral("</p>\n");
    out += QStringLiteral("<table>\n<tr>");
    for (int column = 0; column < 4; ++column)
        out += (column == kExportRightColumn ? QStringLiteral("<th class=\"r\">") : QStringLiteral("<th>"))
            + htmlEscaped(columnCaption(column)) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (const ExportRow &row : table.rows) {
        out += QStringLiteral("<tr>");
        for (int column = 0; column < 4; ++column)
            out += (column == kExportRightColumn ? QStringLiteral("<td class=\"r\">") : QStringLiteral("<td>"))
                + htmlEscaped(row[size_t(column)]) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QString exportTabText(const ExportTable &table)
{
    // Tabs and line breaks inside a cell become blanks, so each row stays on one line with exactly
    // three tabs.
    const auto flat = [](QString text) {
        for (QChar &c : text) {
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        }
        return text;
    };
    QString out;
    for (const QString &line : table.header)
        out += flat(line) + QLatin1Char('\n');
    QStringList captions;
    for (int column = 0; column < 4; ++column)
        captions << columnCaption(column);
    out += captions.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ExportRow &row : table.rows) {
        for (int column = 0; column < 4; ++column)
            out += (column ? QStringLiteral("\t") : QString()) + flat(row[size_t(column)]);
        out += QLatin1Char('\n');
    }
    return out;
}

QString writeExportFile(const ExportTable &table, ExportFormat format, const QString &path)
{
    // An empty path is rejected before any temporary file is made.
    if (path.isEmpty())
        return QStringLiteral("Aucun nom de fichier");
    switch (format) {
    case ExportFormat::Xlsx: return writeXlsx(table, path);
    case ExportFormat::Odt: return writeOdt(table, path);
    case ExportFormat::Sqlite: return writeSqlite(table, path);
    case ExportFormat::Rtf: return writeBytes(rtfBytes(table), path);
    case ExportFormat::Html: return writeBytes(exportHtml(table), path);
    case ExportFormat::Xml: return writeBytes(xmlBytes(table), path);
    // Csv and Text both write the semicolon-separated bytes produced by csvBytes.
    case ExportFormat::Csv:
    case ExportFormat::Text: return writeBytes(csvBytes(table), path);
    // Pdf and Clipboard reach the final "unsupported format" message.
    case ExportFormat::Pdf:
    case ExportFormat::Clipboard: break;
    }
    return QStringLiteral("%1 : format non pris en charge ici").arg(path);
}
