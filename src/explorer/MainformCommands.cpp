// The commands whose engines and windows live in their own subsystems: file transfers, secure
// deletion, purge, export and search. The window hands each what it needs and refreshes itself
// afterwards.
#include "FormExport.h"
#include "FormPurge.h"
#include "FormSearch.h"
#include "Formatting.h"
#include "LedIndicator.h"
#include "ListExportGui.h"
#include "Mainform.h"
#include "RVShellLink.h"
#include "ShellCombo.h"
#include "ShredCommands.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "TransferCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// Hands TTransferCommands a set of callbacks through which it reads the current folder and
// selection and refreshes the views, without touching the window's widgets itself; the host is
// moved into the command object, which the window parents.
void TMainform::createCommands()
{
    TransferHost host;
    host.window = this;
    // A non-empty m_pasteTarget, a folder chosen inside the list, takes precedence over the tree's
    // folder; it is cleared when paste becomes disabled.
    host.currentFolder = [this] { return m_pasteTarget.isEmpty() ? treeSelectedFolder() : m_pasteTarget; };
    // When m_selectionOverride is set, it replaces the live selection.
    host.selection = [this] { return m_selectionOverride ? *m_selectionOverride : selectionList(); };
    host.refreshList = [this] { ShellList->refresh(); };
    host.refreshAll = [this] {
        ActionActualiserExecute();
        UpdateObjectCount();
    };
    host.clearSelectionPane = [this] { StatusSelection->clear(); };
    host.setNotifierLight = [this](bool on) { LEDNotifier->setOn(on); };
    host.editNewItem = [this](const QString &path, bool inTree) { editNewItem(path, inTree); };
    m_transfer = new TTransferCommands(std::move(host), this);
    // Keeps ActionColler in step with the transfer engine; a disabled paste also ends any paste
    // into a list folder.
    connect(m_transfer, &TTransferCommands::pasteEnabledChanged, this,
            [this](bool enabled) {
                setActionEnabled(QStringLiteral("ActionColler"), enabled);
                if (!enabled)
                    m_pasteTarget.clear();   // the paste into a folder of the list is over
            });
    // The signal reports only later changes, so the state at creation is applied here once.
    setActionEnabled(QStringLiteral("ActionColler"), m_transfer->isPasteEnabled());
}

void TMainform::editNewItem(const QString &path, bool inTree)
{
    // Converts the path to the local file-name encoding, the form in which the tree and the list
    // model compare names.
    const QByteArray native = QFile::encodeName(path);
    if (inTree) {
        // The parent's branch is read again in the background; the new folder opens for
        // editing once it is in.
        ShellTree->refresh();
        ShellTree->selectPath(native, true);
        return;
    }
    // The list reads the folder in the background: the new name opens for editing once the
    // item is there.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(ShellList, &::ShellList::populated, this, [this, native, connection] {
        disconnect(*connection);
        // Keeps the last path component: "/home/u/Nouveau" gives "Nouveau"; a path with no "/"
        // gives lastIndexOf -1, hence mid(0), the whole name.
        const int row = ShellList->listModel()->rowOfName(native.mid(native.lastIndexOf('/') + 1));
        // The new name is not in the list: nothing is selected or edited.
        if (row < 0)
            return;
        const QModelIndex index = ShellList->model()->index(row, ShellListModel::NameColumn);
        ShellList->setCurrentIndex(index);
        ShellList->scrollTo(index);
        ShellList->renameCurrent();
    });
    // The refresh comes after the connection, so the populated signal it triggers is caught.
    ShellList->refresh();
}

bool TMainform::cancelClipboard()
{
    // Before createCommands has run m_transfer is null, so Escape gets default handling.
    return m_transfer && m_transfer->cancelClipboard();
}

void TMainform::keyPressEvent(QKeyEvent *event)
{
    // Escape forgets a pending Copy or Cut (a name being edited takes its Escape first).
    if (event->key() == Qt::Key_Escape && cancelClipboard())
        return;
    QMainWindow::keyPressEvent(event);
}

// Plain forwards: createCommands must have created m_transfer before any of these actions fires.
void TMainform::ActionCopierExecute() { m_transfer->ActionCopierExecute(); }
void TMainform::ActionCouperExecute() { m_transfer->ActionCouperExecute(); }
void TMainform::ActionCollerExecute() { m_transfer->ActionCollerExecute(); }
void TMainform::ActionNouveauDossierExecute() { m_transfer->ActionNouveauDossierExecute(); }
void TMainform::ActionNouveauFichierExecute() { m_transfer->ActionNouveauFichierExecute(); }
void TMainform::ActionSupprimerExecute() { m_transfer->ActionSupprimerExecute(); }

// Selection, frame, flags and tree path are copied at call time; the callbacks act on the window
// later, when the shred engine calls them.
ShredCommandHost TMainform::shredHost()
{
    ShredCommandHost host;
    host.parent = this;
    host.frame = frameGeometry();
    host.startupDone = FStartupDone;
    host.closing = FClosing;
    host.selection = selectionList();
    host.treeSelectedPath = treeSelectedFolder();
    // The tree offers one path at most, so its count is one or zero.
    host.treeSelectionCount = host.treeSelectedPath.isEmpty() ? 0 : 1;
    host.setListBusy = [](bool busy) { ListBusy = busy; };
    // Freezing stops the list's repaints; unfreezing refreshes it and gives it focus back.
    host.suspendList = [this](bool freeze) {
        ShellList->setUpdatesEnabled(!freeze);
        if (!freeze) {
            ShellList->refresh();
            ShellList->setFocus();
        }
    };
    host.resetStatusPanes = [this](const QString &folderSizeText) {
        StatusTailleDossier->setText(folderSizeText);
        StatusSelection->clear();
    };
    host.quit = [this] { close(); };
    return host;
}

void TMainform::ActionShredderExecute()
{
    ShredCommandHost host = shredHost();
    // After shredding, the enable rules are applied again without the folder-size prompt.
    host.ended = [this] { UpdateActionStates(false); };
    ::ActionShredderExecute(host);
}

void TMainform::ActionDiskPurgeExecute()
{
    ShredCommandHost host = shredHost();
    // The wipe's work folder came and went on the volume: the views show it gone.
    host.ended = [this] {
        // When the window is closing, the views are not refreshed.
        if (FClosing)
            return;
        ActionActualiserExecute();
        UpdateObjectCount();
    };
    ::ActionDiskPurgeExecute(host);
}

void TMainform::ActionChercheExecute()
{
    // No owner: each search window has its own taskbar entry and lives until it is closed.
    auto *search = new TFormSearch(this, treeSelectedFolder());
    // A result chosen in a search window is shown in this window's tree and list.
    connect(search, &TFormSearch::openFolderRequested, this, &TMainform::showSearchResult);
    search->show();
    // Resets the folder-size pane to its generic label.
    StatusTailleDossier->setText(appText(QStringLiteral("FenetrePrincipale"), QStringLiteral("StrTailleDossier")));
    UpdateObjectCount();
}

void TMainform::ActionPurgeExecute()
{
    {
        // The inner block destroys the dialog before the menus and views are rebuilt; while it
        // runs, its callback refreshes the list.
        TFormPurge purge(this, PurgeSources::system(), [this] { ShellList->refresh(); });
        purge.exec();
    }
    rebuildFavouritesMenu();
    UpdateObjectCount();
    ActionActualiserExecute();
}

void TMainform::showSearchResult(const QString &folder, const QString &item)
{
    // A folder that cannot be reached leaves the window unraised and nothing selected.
    if (!m_shellLink->navigate(folder))
        return;
    raise();
    activateWindow();
    if (item.isEmpty())
        return;
    // Select the item once the list has read the folder.
    const QByteArray name = QFile::encodeName(QFileInfo(item).fileName());
    // The same one-shot connection as in editNewItem: the next populated signal selects and
    // reveals the item, without opening it for renaming.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(ShellList, &::ShellList::populated, this, [this, name, connection] {
        disconnect(*connection);
        const int row = ShellList->listModel()->rowOfName(name);
        if (row < 0)
            return;
        const QModelIndex index = ShellList->model()->index(row, ShellListModel::NameColumn);
        ShellList->setCurrentIndex(index);
        ShellList->scrollTo(index);
    });
}

void TMainform::ActionExportExecute()
{
    static const QString section = QStringLiteral("FenetrePrincipale");
    const SelectionList selection = selectionList();
    // With nothing selected no dialog opens; a message asks for a selection.
    if (selection.isEmpty()) {
        QMessageBox::information(this, windowTitle(), appText(section, QStringLiteral("StrSelect4export")));
        return;
    }
    QList<ExportItem> items;
    items.reserve(selection.size());
    for (const SelectionItem &item : selection)
        items.append({item.path.mid(item.path.lastIndexOf(QLatin1Char('/')) + 1), item.native(), item.isFolder});

    // The default file name comes from the current date and time, the header from the tree's
    // folder.
    TFormExport dialog(defaultExportFileName(QDateTime::currentDateTime()),
                       exportHeader(appText(section, QStringLiteral("StrDossier")), treeSelectedFolder()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ExportTable table = buildExportTable(items, appText(section, QStringLiteral("StrDosFic")), dialog.header());
    const QString error = runExport(table, dialog.format(), dialog.fileName());
    // The failure message is the localized text, or a French default when none exists, then the
    // error on a line of its own.
    if (!error.isEmpty()) {
        const QString failed = appText(QStringLiteral("rvExportDialog"), QStringLiteral("StrEchecExport"));
        QMessageBox::critical(this, dialog.windowTitle(),
                              (failed.isEmpty() ? QStringLiteral("L'export a échoué.") : failed) + QLatin1Char('\n') + error);
    }
}
