#pragma once
// Saved search criteria: a text file holding the lines of the masks, each ended by CR LF.
//
// Reading: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides the encoding; without one
// the file is UTF-8 when it is valid UTF-8, else Windows-1252. Lines end at CR LF, LF or CR;
// a final Ctrl-Z is dropped. Writing uses the encoding the
// caller gives (that of the last file loaded, with its mark, or UTF-8 without a mark), except
// that text the Windows-1252 code page cannot hold is written as UTF-8 with a mark rather
// than lost. The file is replaced whole (temporary file, then rename): a failed save leaves
// the old one as it was. GUI-free.
#include "Codepage.h"

#include <QString>
#include <QStringList>

using TextEncoding = rv::platform::TextEncoding;

struct CriteriaText
{
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8;
};

CriteriaText decodeCriteria(const QByteArray &bytes);
QByteArray encodeCriteria(const QStringList &lines, TextEncoding encoding, TextEncoding *used = nullptr);

// False with the reason in 'error' (which names the file) when the file cannot be read or
// written.
bool loadCriteriaFile(const QString &path, CriteriaText *out, QString *error);
bool saveCriteriaFile(const QString &path, const QStringList &lines, TextEncoding encoding, QString *error);
