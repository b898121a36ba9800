#pragma once
// One message for the items a tool window could not handle, one line each, short enough for
// the screen: past 'shown' lines the rest is counted rather than listed.
// The counting line comes from the language file (GUI thread).
#include "Formatting.h"

#include <QStringList>

inline QString itemLinesMessage(const QStringList &lines, int shown = 15)
{
    if (lines.size() <= shown)
        return lines.join(QLatin1Char('\n'));
    const qsizetype rest = lines.size() - shown;
    const bool one = takesSingular(rest);
    QString more = appText(QStringLiteral("FenetrePrincipale"), one ? QStringLiteral("StrEtUnAutreElement")
                                                                    : QStringLiteral("StrEtAutresElements"));
    if (more.isEmpty())
        more = one ? QStringLiteral("… et %1 autre élément") : QStringLiteral("… et %1 autres éléments");
    return QStringList(lines.mid(0, shown)).join(QLatin1Char('\n')) + QLatin1Char('\n') + more.arg(rest);
}
