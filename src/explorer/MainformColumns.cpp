// The widths of the file list's columns: read at show, given to the columns once start-up
// ends and each time the list is filled, and saved when the mouse comes back into the list
// after the user changed one.
#include "ColumnWidths.h"
#include "Formatting.h"
#include "Mainform.h"
#include "ShellList.h"

#include <QEvent>

namespace {

ColumnWidths::Current currentWidths(const ShellList *list)
{
    ColumnWidths::Current widths{};
    for (int i = 0; i < ColumnWidths::kColumns; ++i)
        widths[i] = list->columnWidth(i);
    return widths;
}

QString savedNotice()
{
    return appText(QStringLiteral("FenetrePrincipale"), QStringLiteral("StrSavedColonne"));
}

} // namespace

void TMainform::watchColumnWidths()
{
    ShellList->installEventFilter(this);
}

void TMainform::columnWidthsEvent(QObject *watched, QEvent *event)
{
    if (watched != ShellList)
        return;
    if (event->type() == QEvent::Enter)
        ShellListMouseEnter();
    else if (event->type() == QEvent::Leave)
        ShellListMouseLeave();
}

void TMainform::LoadColumnWidths()
{
    ColumnWidths::load(m_columnWidths);
}

void TMainform::ApplyColumnWidths()
{
    const ColumnWidths::Current widths = ColumnWidths::apply(currentWidths(ShellList), m_columnWidths);
    for (int i = 0; i < ColumnWidths::kColumns; ++i)
        ShellList->setColumnWidth(i, widths[i]);
}

// The comparison of four numbers is done here on the window's thread: a task would cost more
// than the work.
void TMainform::ShellListMouseEnter()
{
    if (!FStartupDone || listIsEditing())
        return;
    const ColumnWidths::Current widths = currentWidths(ShellList);
    if (!ColumnWidths::changed(widths, m_columnWidths))
        return;
    if (ColumnWidths::store(widths, m_columnWidths))
        setMenuStatusText(savedNotice());
}

void TMainform::ShellListMouseLeave()
{
    if (menuStatusText() == savedNotice())
        setMenuStatusText(QString());
}
