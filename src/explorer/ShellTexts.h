#pragma once
// Texts of the shell views: the language file's section "VuesShell", the French design text
// when the key is missing or empty.
// Reads the language file that the main window owns: GUI thread only (workers receive their
// texts as arguments).
#include "Formatting.h"

inline QString shellText(const char *key, const char *design)
{
    const QString text = appText(QStringLiteral("VuesShell"), QLatin1String(key));
    return text.isEmpty() ? QString::fromUtf8(design) : text;
}
