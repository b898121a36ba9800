#pragma once
// The listing export as the window runs it: the table built from the selected items, its
// default file name and header, and the writing of every format, the PDF and the clipboard
// included (ListExport.h holds the GUI-free writers). GUI thread for the clipboard; the rest
// may run anywhere a QGuiApplication exists.
#include "ListExport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

struct ExportItem
{
    QString caption;       // as the list shows it
    QByteArray native;     // full path, the real bytes
    bool isFolder = false;
};

// The description of a file's type from the MIME database, by its name's extension, in the
// user's language; empty for a name without extension or an extension the database does not
// know.
QString fileTypeDescription(const QString &fileName);

// The modification time of an item (links followed, as opening it would) in local time as
// "dd/MM/yyyy HH:mm:ss"; empty when it cannot be read.
QString exportModifiedText(const QByteArray &nativePath);

// One row: caption; size through FormatSize (files only); 'folderType' for a folder, else the
// type description; modification time.
ExportRow exportRow(const ExportItem &item, const QString &folderType);
// The rows of 'items' in their order, under 'header'.
ExportTable buildExportTable(const QList<ExportItem> &items, const QString &folderType, const QStringList &header);

// The two header lines: 'folderWord' + " " + the folder, then an empty line.
QStringList exportHeader(const QString &folderWord, const QString &folder);
// AppDataFolder + "rvExport-" + the time as yyyyMMddHHmmss + ".xlsx".
QString defaultExportFileName(const QDateTime &now);

// Writes the PDF document of the table to 'path'; empty on success, else the reason.
QString writeExportPdf(const ExportTable &table, const QString &path);
// Puts the table on the clipboard as HTML and as tab-separated text.
void copyExportToClipboard(const ExportTable &table);

// Writes 'table' in 'format' to 'path' (ignored for the clipboard), creating the program's
// data folder when the file goes there. Empty on success, else the reason. The one way the
// window and the benchmark export.
QString runExport(const ExportTable &table, ExportFormat format, const QString &path);
