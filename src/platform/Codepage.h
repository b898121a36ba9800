#pragma once
// Windows-1252, the code page the program's text files (language files, search criteria)
// were written in before they became UTF-8.
#include <QByteArray>
#include <QString>

namespace rv::platform {

// Every byte decodes: the five bytes Windows leaves unassigned map to the same code points,
// as Windows' own converter does.
QString fromWindows1252(const QByteArray &bytes);

// False (and 'out' unusable) when a character has no place in the code page.
bool toWindows1252(const QString &text, QByteArray *out);

} // namespace rv::platform
