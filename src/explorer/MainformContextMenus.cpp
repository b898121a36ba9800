// The shortcut menus of the file list: one for the items under the mouse, one for the empty
// area. Each entry runs the window's own command, so a menu does exactly what the toolbar and
// the keys do, with the same confirmations.
#include "DirReader.h"
#include "Mainform.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTexts.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

// A menu entry that runs 'target' and shows its state, under a text of its own when given.
QAction *addActionEntry(QMenu *menu, QAction *target, const QString &text = {})
{
    QAction *entry = menu->addAction(target->icon(), text.isEmpty() ? target->text() : text);
    entry->setObjectName(QStringLiteral("Menu") + target->objectName());
    entry->setEnabled(target->isEnabled());
    QObject::connect(entry, &QAction::triggered, target, &QAction::trigger);
    return entry;
}

} // namespace

void TMainform::ShellListContextMenu(const QPoint &at)
{
    if (!FStartupDone || FClosing || ShellList->isEditing())
        return;
    const QModelIndex index = ShellList->indexAt(at);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ShellListPopupMenu"));
    if (index.isValid()) {
        if (!ShellList->selectionModel()->isRowSelected(index.row(), {}))
            ShellList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShellList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // The action states follow the selection made just now, not the one the settle timer
        // would report later.
        UpdateActionStates(false);
        addItemEntries(&menu, index.row());
    } else {
        ShellList->clearSelection();
        UpdateActionStates(false);
        addAreaEntries(&menu);
    }
    menu.exec(ShellList->viewport()->mapToGlobal(at));
}

void TMainform::addItemEntries(QMenu *menu, int row)
{
    const bool single = selectedCount() == 1;
    const ShellListModel *model = ShellList->listModel();
    const bool folder = model->isFolder(row);

    QAction *open = menu->addAction(shellText("MenuOuvrir", "Ouvrir"), this, [this, row] { ShellList->openRow(row); });
    open->setObjectName(QStringLiteral("MenuOuvrir"));
    open->setEnabled(single);
    menu->setDefaultAction(open);
    QAction *with = menu->addAction(shellText("MenuOuvrirAvec", "Ouvrir avec…"), this, [this, row] { ShellList->openWith(row); });
    with->setObjectName(QStringLiteral("MenuOuvrirAvec"));
    with->setEnabled(single && !folder);
    menu->addSeparator();

    addActionEntry(menu, action(QStringLiteral("ActionCouper")))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    addActionEntry(menu, action(QStringLiteral("ActionCopier")))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Into the folder under the mouse: the shown folder is the empty area's paste.
    const QString target = QFile::decodeName(model->nativeFilePath(row));
    QAction *paste = menu->addAction(action(QStringLiteral("ActionColler"))->icon(),
                                     action(QStringLiteral("ActionColler"))->text(), this,
                                     [this, target] { pasteInto(target); });
    paste->setObjectName(QStringLiteral("MenuActionColler"));
    paste->setEnabled(single && folder && action(QStringLiteral("ActionColler"))->isEnabled());
    menu->addSeparator();

    // One item is renamed in place; several go to the rename tool.
    QAction *rename = single ? menu->addAction(shellText("MenuRenommer", "Renommer"), ShellList, &::ShellList::renameCurrent)
                             : addActionEntry(menu, action(QStringLiteral("ActionRenommer")), shellText("MenuRenommer", "Renommer"));
    rename->setObjectName(QStringLiteral("MenuRenommer"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    addActionEntry(menu, action(QStringLiteral("ActionSupprimer")), shellText("MenuSupprimer", "Supprimer"))
        ->setShortcut(QKeySequence(Qt::Key_Delete));
    addActionEntry(menu, action(QStringLiteral("ActionShredder")))->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    menu->addSeparator();
    QAction *properties = menu->addAction(shellText("MenuProprietes", "Propriétés"), this,
                                          [this, row] { ShellList->showProperties(row); });
    properties->setObjectName(QStringLiteral("MenuProprietes"));
    properties->setEnabled(single);
}

void TMainform::addAreaEntries(QMenu *menu)
{
    addActionEntry(menu, action(QStringLiteral("ActionColler")))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    menu->addSeparator();
    addActionEntry(menu, action(QStringLiteral("ActionNouveauDossier")), shellText("MenuNouveauDossier", "Nouveau dossier"));
    addActionEntry(menu, action(QStringLiteral("ActionNouveauFichier")), shellText("MenuNouveauDocument", "Nouveau document"));
    menu->addSeparator();
    addActionEntry(menu, action(QStringLiteral("ActionActualiser")))->setShortcut(QKeySequence(Qt::Key_F5));
    // The switch itself: the menu shows its check mark and its key.
    menu->addAction(action(QStringLiteral("ActionElementsCaches")));
}

void TMainform::pasteInto(const QString &folder)
{
    m_pasteTarget = folder;
    ActionCollerExecute();
    // A paste that did not start leaves no target behind; one that runs keeps it until the
    // clipboard empties at its end.
    if (!action(QStringLiteral("ActionColler"))->isEnabled())
        m_pasteTarget.clear();
}
