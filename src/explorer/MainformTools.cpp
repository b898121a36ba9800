// The editing tools opened from the main window: simple rename and file date and time. Both
// act on the selection of the moment and leave the list refreshed behind them.
#include "FormDateHeure.h"
#include "FormRenommer.h"
#include "Mainform.h"

void TMainform::ActionRenommerExecute()
{
    {
        TFormRenommer form(this, selectionList(), currentFolder());
        form.exec();
    }
    ActionActualiserExecute();
}

void TMainform::ActionDateHeureExecute()
{
    {
        TFormDateHeure form(this, selectionList());
        form.exec();
    }
    ActionActualiserExecute();
}
