#pragma once
// Text files the program reads (language files, search criteria): their encodings and their
// lines. Windows-1252 is the code page they were written in before they became UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rv::platform {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes a whole text file: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides and is
// dropped; without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1252.
// Every input decodes.
DecodedText decodeTextFile(const QByteArray &bytes);

// The lines of a decoded text. A line ends at CR LF, LF or CR, whichever the editor wrote; a
// final line break opens no empty line; a Ctrl-Z at the very end (the end-of-file mark of DOS
// editors) is not text. An empty text has no lines.
QStringList textLines(QString text);

// Every byte decodes: the five bytes Windows leaves unassigned map to the same code points,
// as Windows' own converter does.
QString fromWindows1252(const QByteArray &bytes);

// False (and 'out' unusable) when a character has no place in the code page.
bool toWindows1252(const QString &text, QByteArray *out);

} // namespace rv::platform
