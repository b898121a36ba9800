#pragma once
// One message for the items a tool window could not handle, one line each, short enough for
// the screen: past 'shown' lines the rest is counted rather than listed.
#include <QStringList>

inline QString itemLinesMessage(const QStringList &lines, int shown = 15)
{
    if (lines.size() <= shown)
        return lines.join(QLatin1Char('\n'));
    return QStringList(lines.mid(0, shown)).join(QLatin1Char('\n'))
        + QStringLiteral("\n… et %1 autres éléments").arg(lines.size() - shown);
}
