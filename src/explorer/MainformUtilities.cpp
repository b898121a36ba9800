// The small tool windows of the Tools menu: fingerprint, password generator, date information,
// time calculations, calculator, shutdown timer and the about window.
#include "FormApropos.h"
#include "FormCalculsTemporels.h"
#include "FormDate.h"
#include "FormHash.h"
#include "FormPassGen.h"
#include "FormShutdown.h"
#include "Formatting.h"
#include "Mainform.h"
#include "RVCalculator.h"

#include <QMessageBox>

void TMainform::ActionEmpreinteFichierExecute()
{
    const SelectionList items = selectionList();
    const QString section = QStringLiteral("FenetrePrincipale");
    // The fingerprint works on exactly one file: no selection, several items or a single folder
    // bring a message and open no window.
    if (items.size() != 1) {
        QMessageBox::information(this, QStringLiteral("Ravendole"), appText(section, QStringLiteral("StrMD5UnFich")));
        return;
    }
    if (items.first().isFolder) {
        QMessageBox::information(this, QStringLiteral("Ravendole"), appText(section, QStringLiteral("StrNoFootprint")));
        return;
    }
    // The window is modeless and gets a callback, so it can read the selection of the moment
    // rather than the one seen here.
    auto *form = new TFormHash(this, [this] { return selectionList(); });
    form->show();
}

void TMainform::ActionMotDePasseExecute()
{
    TFormPassGen form(this);
    form.exec();
}

void TMainform::ActionDateExecute()
{
    TFormDate form(this);
    form.exec();
}

// This tool and the shutdown timer open modeless, parented to the main window; the password, date,
// calculator and about windows run modal through exec and are gone when it returns.
void TMainform::ActionCalculsTemporelsExecute()
{
    (new TFormCalculsTemporels(this))->show();
}

void TMainform::ActionCalculatriceExecute()
{
    RVCalculator calculator(this);
    calculator.exec();
}

void TMainform::ActionShutdownExecute()
{
    (new TFormShutdown(this, rv::platform::systemPowerControl()))->show();
}

void TMainform::ActionAProposExecute()
{
    TFormApropos form(this);
    form.exec();
}
