// Saying what happened: a typed path that leads nowhere, a typed file shown in its folder, a
// launcher that found no program; and keeping the list true to the disk after a folder is
// renamed in the tree or the chart page is left.
#include "DirReader.h"
#include "ErrorReasons.h"
#include "FolderTreeModel.h"
#include "Mainform.h"
#include "RVShellLink.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTexts.h"
#include "ShellTree.h"
#include "Launcher.h"

#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>

void TMainform::connectNotices()
{
    connect(m_shellLink, &RVShellLink::typedPathRefused, this, &TMainform::typedPathRefused);
    connect(m_shellLink, &RVShellLink::fileLocated, this,
            [this](const QByteArray &path) { selectListedItem(rv::platform::splitPath(path).name); });
    connect(ShellTree->treeModel(), &FolderTreeModel::folderRenamed, this, [this](const QModelIndex &index) {
        treeFolderRenamed(ShellTree->treeModel()->nativePath(index));
    });
    // While the chart page is shown the list's fills do not reach the panes: back on the
    // list, they count again what it holds.
    connect(RVPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 0 || !FStartupDone || FClosing)
            return;
        UpdateObjectCount();
        UpdateActionStates(true);
    });
}

void TMainform::typedPathRefused(const QString &typed, int error)
{
    // The box beside holds the whole text; the message names it short, in full in its hint.
    const auto message = [error](const QString &typed) {
        return error == 0
            ? shellText("StrCheminIncomplet", "« %1 » n'est pas un chemin complet : il commence par « / » ou « ~ ».").arg(typed)
            : shellText("StrCheminRefuse", "Impossible d'aller à « %1 » : %2.").arg(typed, ErrorReasons::current().text(error));
    };
    LabelCheminRefuse->setText(message(LabelCheminRefuse->fontMetrics().elidedText(typed, Qt::ElideMiddle, 240)));
    LabelCheminRefuse->setToolTip(message(typed));
    LabelCheminRefuse->show();
}

void TMainform::selectListedItem(const QByteArray &name)
{
    const auto select = [this, name] {
        const int row = ShellList->listModel()->rowOfName(name);
        if (row < 0)
            return;
        const QModelIndex index = ShellList->model()->index(row, ShellListModel::NameColumn);
        ShellList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShellList->setCurrentIndex(index);
        ShellList->scrollTo(index);
        ShellList->setFocus();
    };
    // The folder may be the one shown already, or one the list reads now.
    if (!ShellList->listModel()->isLoading()) {
        select();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(ShellList, &::ShellList::populated, this, [select, connection] {
        QObject::disconnect(*connection);
        select();
    });
}

void TMainform::treeFolderRenamed(const QByteArray &newPath)
{
    if (newPath.isEmpty())
        return;
    // The shown folder, or one above it, has a new name: show it under that name.
    const QByteArray selected = ShellTree->selectedPath();
    if (!selected.isEmpty() && selected != m_shellLink->currentFolderNative()
        && (selected == newPath || selected.startsWith(newPath + '/'))) {
        m_shellLink->navigateNative(selected);
        return;
    }
    // A folder of the shown one: the list shows its items by name.
    if (rv::platform::splitPath(newPath).parent == m_shellLink->currentFolderNative())
        ShellList->refresh();
}

void TMainform::tellProgramMissing(bool terminal)
{
    const QString text = terminal
        ? shellText("StrTerminalAbsent", "Aucun terminal n'est installé. Programmes cherchés : %1.")
              .arg(QStringLiteral("$TERMINAL, ") + rv::platform::knownTerminals().join(QStringLiteral(", ")))
        : shellText("StrEditeurAbsent", "Aucun éditeur de texte graphique n'est installé : aucune application "
                                        "n'ouvre le type « text/plain » (mimeapps.list, applications du bureau).");
    QMessageBox::information(this, windowTitle(), text);
}
