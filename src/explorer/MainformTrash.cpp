// The trash's place: chosen in the tree, the trash takes the file list's place on the first
// page; choosing a folder anywhere (tree, path box, history) brings the list back. While the
// trash shows, the commands that act on the shown folder (paste, new folder, new document)
// are off: the folder they would act on is not the one in view.
#include "Mainform.h"

#include "Places.h"
#include "RVShellLink.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellTree.h"
#include "TransferCommands.h"
#include "TrashList.h"

#include <QAction>
#include <QStackedWidget>
#include <QLineEdit>

QWidget *TMainform::createTrashList(QWidget *parent)
{
    ListeCorbeille = new ::TrashList(parent);
    ListeCorbeille->hide();
    connect(ShellTree, &::ShellTree::trashSelected, this, [this] { showTrashPlace(true); });
    connect(ShellTree, &::ShellTree::folderSelected, this, [this] { showTrashPlace(false); });
    connect(m_shellLink, &RVShellLink::folderChanged, this, [this] { showTrashPlace(false); });
    return ListeCorbeille;
}

void TMainform::showTrashPlace(bool shown)
{
    if (shown == m_trashShown) {
        if (shown)
            ListeCorbeille->reload();
        return;
    }
    m_trashShown = shown;
    // The whole list stack goes: hiding the list alone would uncover the thumbnails page.
    m_listStack->setVisible(!shown);
    ListeCorbeille->setVisible(shown);
    if (shown) {
        // What the hidden list holds selected must not be cut, copied or shredded from here:
        // the window counts no item while the trash shows, so the rules turn the selection
        // commands off and empty the panes.
        ShellList->clearSelection();
        UpdateActionStates(false);
        for (const char *name : {"ActionColler", "ActionNouveauDossier", "ActionNouveauFichier"})
            setActionEnabled(QLatin1String(name), false);
        ShellCombo->lineEdit()->setText(placesText("PlaceCorbeille", "Corbeille"));
        ListeCorbeille->reload();
        ListeCorbeille->view()->setFocus(Qt::OtherFocusReason);
        return;
    }
    setActionEnabled(QStringLiteral("ActionNouveauDossier"), true);
    setActionEnabled(QStringLiteral("ActionNouveauFichier"), true);
    setActionEnabled(QStringLiteral("ActionColler"), m_transfer && m_transfer->isPasteEnabled());
    ShellCombo->setPath(m_shellLink->currentFolder());
    UpdateObjectCount();
    UpdateActionStates(true);
}

void TMainform::leaveTrashPlace()
{
    showTrashPlace(false);
    ShellTree->selectPath(m_shellLink->currentFolderNative());
}
