// The listing export: the rows built from two files and a folder, each format read back
// with the names' special characters intact, the escapes of each format, the default file
// name, the clipboard, and a failed write that leaves the old file as it was.
#include "Formatting.h"
#include "ListExport.h"
#include "ListExportGui.h"
#include "TestEnv.h"

#include <QClipboard>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Grid = QList<QStringList>;   // the table's lines as read back, header lines included

const QString kFolderType = QStringLiteral("Dossier de fichiers");

// Reads one archive member whole. It returns an empty array when the archive won't open, the
// member is absent or the read comes up short, so the XML readers get an empty stream and build a
// grid without rows.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    // zip_stat gives the uncompressed size first, so the buffer is sized once before the single
    // read.
    if (zip_stat(archive, name, 0, &st) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            bytes.resize(qsizetype(st.size));
            // A short read empties the bytes rather than handing back part of the member.
            if (zip_fread(file, bytes.data(), st.size) != zip_int64_t(st.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    // zip_discard closes an archive opened read-only without writing anything back.
    zip_discard(archive);
    return bytes;
}

// Spreadsheet cells by their reference ("B7"), inline or shared strings.
Grid readXlsx(const QString &path)
{
    // Shared strings are kept in document order, so the index a shared cell stores maps straight
    // to a position in this list.
    QStringList shared;
    QXmlStreamReader strings(zipEntry(path, "xl/sharedStrings.xml"));
    // readNextStartElement also stops at the end of each enclosing element, so the atEnd test
    // keeps the scan going until the document ends, and readNext steps past any token that isn't
    // an "si" start.
    while (strings.readNextStartElement() || !strings.atEnd()) {
        // IncludeChildElements joins the text of several runs inside one "si" into one string.
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            strings.readNext();
    }
    Grid grid;
    QXmlStreamReader xml(zipEntry(path, "xl/worksheets/sheet1.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        // Only "c" cells matter; rows are rebuilt from each cell's reference, not from "row"
        // elements.
        if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
            continue;
        static const QRegularExpression ref(QStringLiteral("^([A-Z])([0-9]+)$"));
        const auto match = ref.match(xml.attributes().value(QLatin1String("r")).toString());
        // Both attributes are read before readElementText, which moves the reader to the end
        // element, where the attributes are no longer there.
        const bool isShared = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        // A worked case: "B7" gives row 6 and column 1, both counted from zero.
        const int row = match.captured(2).toInt() - 1;
        const int column = match.captured(1).at(0).unicode() - 'A';
        // Each new line gets four empty cells, so a row the sheet skips still holds its place and
        // later rows keep their index.
        while (grid.size() <= row)
            grid.append(QStringList(4));
        // A shared cell's text is an index into the strings list, and value() gives an empty
        // string for an index out of range.
        grid[row][column] = isShared ? shared.value(text.toInt()) : text;
    }
    return grid;
}

// Rebuilds the grid from the XML export. Each "line" element becomes a one-cell header line, each
// "row" opens a grid line, and every element nested in a row becomes one of its cells.
Grid readXml(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    Grid grid;
    QXmlStreamReader xml(file.readAll());
    int depth = 0;   // inside <row>: the cells are its children
    while (!xml.atEnd()) {
        xml.readNext();
        // Resetting at the row's end keeps elements that follow a row from being taken as its
        // cells.
        if (xml.isEndElement() && xml.name() == QLatin1String("row"))
            depth = 0;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("line"))
            grid.append(QStringList{xml.readElementText()});
        else if (xml.name() == QLatin1String("row"))
            grid.append(QStringList()), depth = 1;
        else if (depth)
            grid.last() << xml.readElementText();
    }
    // The XML form carries its captions as column attributes, not as a row.
    grid.insert(2, QStringList{"Nom", "Taille", "Type", "Modification"});
    return grid;
}

// A "table" start switches from header paragraphs to table mode. Each "table-row" then opens a
// grid line, and every "p" becomes a cell of the last line, or a one-cell line of its own before
// the table.
Grid readOdt(const QString &path)
{
    Grid grid;
    QXmlStreamReader xml(zipEntry(path, "content.xml"));
    // Once set it stays set, so every paragraph after the table's start lands in the last row.
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("table"))
            inTable = true;
        else if (xml.name() == QLatin1String("table-row"))
            grid.append(QStringList());
        else if (xml.name() == QLatin1String("p"))
            (inTable ? grid.last() : (grid.append(QStringList()), grid.last())) << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return grid;
}

// Scans the markup with one pattern instead of a parser. "<tr>" opens a row, a "p" becomes a
// one-cell line, and each "td" or "th" is added to the current row with its entities undone.
Grid readHtml(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString html = QString::fromUtf8(file.readAll());
    // "&amp;" is replaced last, so an escaped "&amp;lt;" comes back as the text "&lt;" and not as
    // "<".
    const auto unescape = [](QString text) {
        return text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    };
    Grid grid;
    // The lazy "(.*?)" stops at the first closing tag, and DotMatchesEverything lets a cell span
    // the line break in the folder's name.
    static const QRegularExpression tag(QStringLiteral("<(tr)>|<(p|td|th)[^>]*>(.*?)</(?:p|td|th)>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1) == QLatin1String("tr"))
            grid.append(QStringList());
        else if (match.captured(2) == QLatin1String("p"))
            grid.append(QStringList{unescape(match.captured(3))});
        else
            grid.last() << unescape(match.captured(3));
    }
    return grid;
}

// RFC 4180 with ";" and the UTF-8 mark in front.
Grid readCsv(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // Without the mark the grid is empty, so the size check fails for a missing mark as well.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    // It starts with one open line and each CR LF appends the next, which leaves one empty line
    // too many after the last line end.
    Grid grid{{}};
    QString cell;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "say ""hi""" reads back as say "hi".
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            // wasQuoted allows one quoted section per field, so a quote that comes after the
            // closing quote is kept as text.
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(';')) {
            // A separator closes the cell even when it is empty, so empty fields keep their
            // columns.
            grid.last() << cell, cell.clear(), wasQuoted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Only CR LF ends a line. A lone LF, like the one inside the folder's quoted name,
            // stays in the cell.
            grid.last() << cell, cell.clear(), wasQuoted = false;
            grid.append(QStringList());
            // Skips the LF of the pair.
            ++i;
        } else {
            cell += c;
        }
    }
    grid.removeLast();   // after the last line end
    return grid;
}

// Reads EXPORT_TABLE in rowid order. Two empty lines and the captions go in front, so the grid has
// the same six-line layout as the other readers.
Grid readSqlite(const QString &path)
{
    Grid grid{{}, {}, {"Nom", "Taille", "Type", "Modification"}};   // no header in a table
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {};
    sqlite3_stmt *select = nullptr;
    // If prepare fails, select stays null and the loop never runs; sqlite3_finalize accepts a null
    // statement.
    sqlite3_prepare_v2(db, "SELECT nom, taille, type, modifie FROM EXPORT_TABLE ORDER BY rowid", -1, &select, nullptr);
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < 4; ++column)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)));
        grid.append(row);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return grid;
}

// Builds a temporary folder holding two files and one subfolder. Their names carry markup, quote,
// separator, non-Latin and line-break characters, and all three get one fixed modification time,
// so the date column is known in advance.
struct Fixture
{
    QTemporaryDir dir;
    QList<ExportItem> items;

    Fixture()
    {
        // This one name holds every character the escapes deal with: angle brackets, ampersand,
        // double quotes and the CSV separator.
        add(QStringLiteral("a<b>&\"c\";d.txt"), 1500);
        // The MIME database doesn't know this extension, so the type column stays empty.
        add(QStringLiteral("Ωμέγα 漢字.zzqx"), 10);
        // The line break gives a cell that spans two lines; the clipboard's text shows it as a
        // space.
        const QString folder = QStringLiteral("Папка & <x>\nligne 2");
        QDir(dir.path()).mkdir(folder);
        // The flag is true for this folder and false for the files made in add.
        items.append({folder, QFile::encodeName(dir.filePath(folder)), true});
        // A known modification time, in local time.
        for (const ExportItem &item : items) {
            const qint64 when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch();
            // Access and modification get the same time; a flags value of 0 follows symlinks.
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ::utimensat(AT_FDCWD, item.native.constData(), times, 0);
        }
    }
    void add(const QString &name, int size)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        // The content is only a byte count, so the size column formats a known number, 1500 or 10.
        file.write(QByteArray(size, 'x'));
        items.append({name, QFile::encodeName(file.fileName()), false});
    }
    ExportTable table() const
    {
        return buildExportTable(items, kFolderType, exportHeader(QStringLiteral("Dossier\u00a0:"), dir.path()));
    }
};

// Unmounts what it mounted, also when the test fails.
struct SmallVolume
{
    QString path;
    // Set only when mount exits with 0, so the destructor never unmounts something it didn't
    // mount.
    bool mounted = false;
    explicit SmallVolume(const QString &at) : path(at)
    {
        QDir().mkpath(path);
        // A 64 KiB tmpfs fills up long before the 20000-row export is complete, so the write fails
        // part-way. Mounting needs root, which the test checks first.
        mounted = QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "rvexportfull", path}) == 0;
    }
    ~SmallVolume()
    {
        // A lazy unmount when something still holds the volume: the test fails on its own
        // checks, never leaves a mount behind.
        if (mounted && QProcess::execute(QStringLiteral("umount"), {path}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path});
    }
};

} // namespace

// Each _data slot fills the rows that QFETCH reads in the slot of the same name.
class tst_ListExport : public QObject
{
    Q_OBJECT
private slots:
    void rowsOfTwoFilesAndAFolder();
    void formatsReadBack_data();
    void formatsReadBack();
    void escapes_data();
    void escapes();
    void defaultNameGoesToTheDataFolder();
    void clipboardHoldsHtmlAndText();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
};

void tst_ListExport::rowsOfTwoFilesAndAFolder()
{
    Fixture fixture;
    const ExportTable table = fixture.table();
    // The header's first line is the caption, a space and the folder path; its second line is
    // empty.
    QCOMPARE(table.header, (QStringList{QStringLiteral("Dossier\u00a0: ") + fixture.dir.path(), QString()}));
    QCOMPARE(int(table.rows.size()), 3);
    const ExportRow &text = table.rows[0], &unknown = table.rows[1], &folder = table.rows[2];
    QCOMPARE(text[0], fixture.items[0].caption);
    QCOMPARE(text[1], FormatSize(1500));
    // The expected type is the MIME database's own comment, so it follows the system's database
    // and locale. The next check keeps both sides from being empty.
    QCOMPARE(text[2], QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());
    QVERIFY(!text[2].isEmpty());
    QCOMPARE(unknown[1], FormatSize(10));
    QCOMPARE(unknown[2], QString());   // an extension nobody knows
    QCOMPARE(folder[0], fixture.items[2].caption);
    QCOMPARE(folder[1], QString());
    QCOMPARE(folder[2], kFolderType);
    for (const ExportRow &row : table.rows)
        QCOMPARE(row[3], QStringLiteral("04/03/2026 05:06:07"));
    // A file gone before the export keeps its name, with nothing else to say.
    const ExportRow gone = exportRow({QStringLiteral("gone.txt"), QFile::encodeName(fixture.dir.filePath("gone.txt")), false}, kFolderType);
    QCOMPARE(gone[1], QString());
    QCOMPARE(gone[3], QString());
}

void tst_ListExport::formatsReadBack_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<std::function<Grid(const QString &)>>("read");
    // Each row pairs a suffix with the reader that parses that format back; csv and txt share the
    // CSV reader.
    QTest::newRow("xlsx") << "xlsx" << std::function<Grid(const QString &)>(readXlsx);
    QTest::newRow("odt") << "odt" << std::function<Grid(const QString &)>(readOdt);
    QTest::newRow("html") << "html" << std::function<Grid(const QString &)>(readHtml);
    QTest::newRow("xml") << "xml" << std::function<Grid(const QString &)>(readXml);
    QTest::newRow("csv") << "csv" << std::function<Grid(const QString &)>(readCsv);
    QTest::newRow("txt") << "txt" << std::function<Grid(const QString &)>(readCsv);
    QTest::newRow("sqlite") << "sqlite" << std::function<Grid(const QString &)>(readSqlite);
}

void tst_ListExport::formatsReadBack()
{
    QFETCH(QString, suffix);
    QFETCH(std::function<Grid(const QString &)>, read);
    Fixture fixture;
    const ExportTable table = fixture.table();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("export.") + suffix);
    // runExport returns an empty string on success and a message on failure.
    QCOMPARE(runExport(table, *exportFormatForSuffix(suffix), path), QString());
    const Grid grid = read(path);
    QCOMPARE(grid.size(), 6);   // two header lines, the captions, three rows
    // The SQLite reader fills its two header lines itself, so only the other formats are checked
    // against the real header.
    if (suffix != QLatin1String("sqlite")) {
        QCOMPARE(grid[0].value(0), table.header[0]);
        QCOMPARE(grid[1].value(0), QString());
    }
    QCOMPARE(grid[2], (QStringList{"Nom", "Taille", "Type", "Modification"}));
    for (int i = 0; i < 3; ++i) {
        const ExportRow &row = table.rows[size_t(i)];
        // Cells compare exactly, so every format must bring back the names' special characters
        // unchanged.
        QCOMPARE(grid[3 + i], (QStringList{row[0], row[1], row[2], row[3]}));
    }
    // Nothing but the export is left beside it.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{path.section('/', -1)});
}

void tst_ListExport::escapes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");
    // Each markup character becomes its entity, and the apostrophe becomes "&#39;".
    QTest::newRow("html markup") << "html" << "<a href=\"x\">&'" << QByteArray("&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    // A control character other than tab becomes U+FFFD, while the tab is kept.
    QTest::newRow("xml control character") << "xml" << QStringLiteral("a\x01" "b\tc") << QStringLiteral("a\uFFFDb\tc").toUtf8();
    QTest::newRow("csv plain") << "csv" << "plain" << QByteArray("plain");
    // A field is quoted only when it holds the separator, a quote or a line break; quotes inside
    // are doubled.
    QTest::newRow("csv separator") << "csv" << "a;b" << QByteArray("\"a;b\"");
    QTest::newRow("csv quote") << "csv" << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("csv line break") << "csv" << "a\nb" << QByteArray("\"a\nb\"");
    // Each brace and the backslash get a backslash in front.
    QTest::newRow("rtf braces") << "rtf" << "{\\}" << QByteArray("\\{\\\\\\}");
    QTest::newRow("rtf non-Latin") << "rtf" << QStringLiteral("é€😀") << QByteArray("\\u233?\\u8364?\\u-10179?\\u-8704?");
    // The space after \line ends the control word.
    QTest::newRow("rtf line break") << "rtf" << "a\nb" << QByteArray("a\\line b");
}

void tst_ListExport::escapes()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    // rtfEscaped already returns bytes; the other results are converted to UTF-8 to match the data
    // column.
    if (format == QLatin1String("html"))
        QCOMPARE(htmlEscaped(text).toUtf8(), escaped);
    else if (format == QLatin1String("xml"))
        QCOMPARE(xmlSafe(text).toUtf8(), escaped);
    else if (format == QLatin1String("csv"))
        QCOMPARE(csvField(text).toUtf8(), escaped);
    else
        QCOMPARE(rtfEscaped(text), escaped);
}

void tst_ListExport::defaultNameGoesToTheDataFolder()
{
    const QString name = defaultExportFileName(QDateTime(QDate(2026, 1, 2), QTime(13, 4, 5)));
    // The name is the data folder, "rvExport-", the time as year, month, day, hour, minute,
    // second, and the xlsx suffix.
    QCOMPARE(name, AppDataFolder() + QStringLiteral("rvExport-20260102130405.xlsx"));
    // The data folder doesn't exist yet, so the export below has to end with it in place for the
    // read back to find six lines.
    QVERIFY(!QFileInfo::exists(AppDataFolder()));
    Fixture fixture;
    QCOMPARE(runExport(fixture.table(), ExportFormat::Xlsx, name), QString());
    QCOMPARE(readXlsx(name).size(), 6);
}

void tst_ListExport::clipboardHoldsHtmlAndText()
{
    Fixture fixture;
    // The clipboard format takes no path.
    QCOMPARE(runExport(fixture.table(), ExportFormat::Clipboard, QString()), QString());
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    // The HTML flavour carries the first name with its entities.
    QVERIFY(data->html().contains(QStringLiteral("a&lt;b&gt;&amp;&quot;c&quot;;d.txt")));
    // The text flavour has one line per LF with tab-separated cells; index 2 is the captions,
    // after the two header lines.
    const QStringList lines = data->text().split(QLatin1Char('\n'));
    QCOMPARE(lines[2], QStringLiteral("Nom\tTaille\tType\tModification"));
    QVERIFY(lines[3].startsWith(fixture.items[0].caption + QLatin1Char('\t')));
    // The folder's line break shows as a space, and its empty size cell shows as two tabs in a
    // row.
    QVERIFY(lines[5].startsWith(QStringLiteral("Папка & <x> ligne 2\t\t") + kFolderType));
}

void tst_ListExport::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("suffix");
    // Each format is tried against a full volume.
    for (const char *suffix : {"xlsx", "odt", "csv", "sqlite", "pdf"})
        QTest::newRow(suffix) << suffix;
}

void tst_ListExport::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, suffix);
    if (::geteuid() != 0)
        QSKIP("mounting a small volume needs root");
    QTemporaryDir base;
    SmallVolume volume(base.filePath(QStringLiteral("full")));
    QVERIFY(volume.mounted);
    // The old file is written first, while the volume still has room.
    const QString path = volume.path + QStringLiteral("/export.") + suffix;
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the export of yesterday");
    old.close();

    ExportTable table;
    // 20000 rows are far more than the 64 KiB volume can hold.
    for (int i = 0; i < 20000; ++i)
        table.rows.push_back({QStringLiteral("name-%1.txt").arg(i), QStringLiteral("1,00 Ko"), QStringLiteral("Texte"), QStringLiteral("04/03/2026 05:06:07")});
    // A non-empty message means the export reported the failure.
    QVERIFY(!runExport(table, *exportFormatForSuffix(suffix), path).isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old content must survive untouched, and the check below allows no extra file beside it.
    QCOMPARE(old.readAll(), QByteArray("the export of yesterday"));
    QCOMPARE(QDir(volume.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"export." + suffix});
}

RV_TEST_MAIN(tst_ListExport)
#include "tst_listexport.moc"
