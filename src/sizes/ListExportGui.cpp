/*
 * Builds the export table from the listed items and writes it out. buildExportTable makes one row
 * per item through exportRow, which stats the item, links followed, for its size and modification
 * time and asks the MIME database for a file's type. runExport sends the table to the clipboard,
 * to the PDF writer here or to writeExportFile. Each writer returns an empty string on success and
 * "path : reason" otherwise.
 */
#include "ListExportGui.h"

#include "FileStatus.h"
#include "Formatting.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

using namespace rv::platform;

QString fileTypeDescription(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return {};
    // The database is asked once per extension: an export of a large folder holds many files
    // of a few types.
    static thread_local QHash<QString, QString> known;
    // The suffix keeps its dot and is lower-cased, so "A.PDF" and "b.pdf" share the key ".pdf".
    const QString suffix = fileName.mid(dot).toLower();
    const auto found = known.constFind(suffix);
    if (found != known.constEnd())
        return *found;
    // Asking for "x" plus the suffix makes the answer depend on the extension alone, not on the
    // rest of the name.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x") + suffix);
    const QString description = types.isEmpty() ? QString() : types.first().comment();
    // Empty answers are cached too, so an unknown extension is looked up once.
    known.insert(suffix, description);
    return description;
}

QString exportModifiedText(const QByteArray &nativePath)
{
    NodeStat st;
    if (!statFollow(nativePath, st))
        return {};
    // The list's day-month-year order with the seconds, whatever the system's locale says
    // (the C locale would write "14 Dec 2026").
    return QDateTime::fromMSecsSinceEpoch(st.mtimeNs() / 1000000).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

ExportRow exportRow(const ExportItem &item, const QString &folderType)
{
    ExportRow row;
    // Cells by index: 0 caption, 1 size, 2 type, 3 modification time. A folder never gets a size,
    // so its cell 1 stays empty.
    row[0] = item.caption;
    if (item.isFolder) {
        row[2] = folderType;
    } else {
        NodeStat st;
        if (statFollow(item.native, st))
            row[1] = FormatSize(quint64(std::max<qint64>(0, st.size)));
        row[2] = fileTypeDescription(item.caption);
    }
    row[3] = exportModifiedText(item.native);
    return row;
}

ExportTable buildExportTable(const QList<ExportItem> &items, const QString &folderType, const QStringList &header)
{
    ExportTable table;
    table.header = header;
    table.rows.reserve(size_t(items.size()));
    for (const ExportItem &item : items)
        table.rows.push_back(exportRow(item, folderType));
    return table;
}

QStringList exportHeader(const QString &folderWord, const QString &folder)
{
    return {folderWord + QLatin1Char(' ') + folder, QString()};
}

QString defaultExportFileName(const QDateTime &now)
{
    // AppDataFolder() is joined with no separator added. The 14-digit stamp makes later exports
    // sort after earlier ones.
    return AppDataFolder() + QStringLiteral("rvExport-") + now.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral(".xlsx");
}

QString writeExportPdf(const ExportTable &table, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 : %2").arg(path, file.errorString());
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Export"));
        QPainter painter(&pdf);
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics metrics(font, &pdf);
        const int lineHeight = metrics.lineSpacing() * 13 / 10;
        // The painter's origin is the top left inside the 15 mm margins, so the page is that
        // area's size in device pixels.
        const QRect page(QPoint(0, 0), pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
        // Column edges after the columns' widths in characters.
        int totalWidth = 0;
        for (const ExportColumn &column : exportColumns())
            totalWidth += column.width;
        // Widths 40, 10, 20, 20 on a 900-pixel page give edges 0, 400, 500, 700, 900. Integer
        // division can leave the last edge a few pixels short.
        QList<int> edges{0};
        for (const ExportColumn &column : exportColumns())
            edges.append(edges.last() + page.width() * column.width / totalWidth);

        int y = 0;
        const auto writeRow = [&](const auto &cell, bool heading) {
            // A row that would cross the bottom starts a new page. The column heading is not
            // repeated there.
            if (y + lineHeight > page.height()) {
                pdf.newPage();
                y = 0;
            }
            painter.setFont(heading ? bold : font);
            for (int column = 0; column < 4; ++column) {
                const QRect box(edges[column] + 2, y, edges[column + 1] - edges[column] - 4, lineHeight);
                const QString text = cell(column);
                // Line breaks become spaces and the text is elided in the middle to the box width,
                // so each cell stays on one line.
                painter.drawText(box, Qt::AlignVCenter | (column == kExportRightColumn ? Qt::AlignRight : Qt::AlignLeft),
                                 metrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                    Qt::ElideMiddle, box.width()));
            }
            y += lineHeight;
            painter.drawLine(0, y - 1, page.width(), y - 1);
        };
        painter.setFont(font);
        for (const QString &line : table.header) {
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += lineHeight;
        }
        writeRow([](int column) { return QString::fromUtf8(exportColumns()[size_t(column)].caption); }, true);
        for (const ExportRow &row : table.rows)
            writeRow([&row](int column) { return row[size_t(column)]; }, false);
    }
    // If commit fails, whatever was at 'path' before is left as it was.
    if (!file.commit())
        return QStringLiteral("%1 : %2").arg(path, file.errorString());
    return {};
}

void copyExportToClipboard(const ExportTable &table)
{
    // setMimeData hands the object to the clipboard, which owns it from then on.
    auto *data = new QMimeData;
    data->setHtml(QString::fromUtf8(exportHtml(table)));
    data->setText(exportTabText(table));
    QGuiApplication::clipboard()->setMimeData(data);
}

QString runExport(const ExportTable &table, ExportFormat format, const QString &path)
{
    if (format == ExportFormat::Clipboard) {
        copyExportToClipboard(table);
        return {};
    }
    // The program's data folder is made when something is first written there.
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    if (folder == AppDataFolder())
        QDir().mkpath(folder);
    if (format == ExportFormat::Pdf)
        return writeExportPdf(table, path);
    return writeExportFile(table, format, path);
}
