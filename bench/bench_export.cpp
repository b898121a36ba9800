// rvbench export ROWS FORMAT OUT: builds ROWS rows of made-up items (names holding markup
// and delimiter characters, a line break, non-Latin letters, bytes that are not UTF-8;
// folders and files; sizes up to 2^50) and writes them in FORMAT (the file extension, or
// "clipboard") to OUT through the window's writer. Times the whole run, rows included.
#include "rvbench.h"

#include "Formatting.h"
#include "ListExportGui.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString benchName(int i)
{
    static const char *const kinds[] = {"a<b>&c", "quote\"d\";e", "two\nlines", "Ωμέγα-Кирилл-漢字", "plain"};
    static const char *const suffixes[] = {".txt", ".pdf", ".jpg", ".cpp", ""};
    if (i % 7 == 6)
        return QString::fromUtf8(QByteArray("bad\xff\xfe-") + QByteArray::number(i) + ".bin");   // shows U+FFFD
    return QString::fromUtf8(kinds[i % 5]) + QLatin1Char('-') + QString::number(i) + QString::fromUtf8(suffixes[(i / 5) % 5]);
}

} // namespace

int benchExport(const QStringList &args)
{
    QTextStream out(stdout);
    if (args.size() != 3) {
        out << "usage: rvbench export ROWS FORMAT OUT\n";
        return 2;
    }
    const int rows = args[0].toInt();
    const auto format = args[1] == QLatin1String("clipboard") ? std::optional(ExportFormat::Clipboard)
                                                               : exportFormatForSuffix(args[1]);
    if (rows < 0 || !format) {
        out << "engine=export error=arguments\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    ExportTable table;
    table.header = exportHeader(QStringLiteral("Dossier\u00a0:"), QStringLiteral("/bench"));
    table.rows.reserve(size_t(rows));
    const QString modified = QDateTime(QDate(2026, 12, 14), QTime(20, 44, 12)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    for (int i = 0; i < rows; ++i) {
        const QString name = benchName(i);
        const bool folder = i % 10 == 0;
        const quint64 size = (quint64(i) * 2654435761ULL) % ((quint64(1) << 50) + 1);
        table.rows.push_back({name, folder ? QString() : FormatSize(size),
                              folder ? QStringLiteral("Dossier de fichiers") : fileTypeDescription(name), modified});
    }
    const QString error = runExport(table, *format, args[2]);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!error.isEmpty()) {
        out << "engine=export error=" << QString(error).replace(QLatin1Char(' '), QLatin1Char('_')) << '\n';
        return 1;
    }
    out << "engine=export rows=" << rows << " bytes=" << (*format == ExportFormat::Clipboard ? 0 : QFileInfo(args[2]).size())
        << " seconds=" << seconds << '\n';
    return 0;
}
