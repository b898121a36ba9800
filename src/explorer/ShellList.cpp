/*
 * Shows one folder's items in a sortable table backed by ShellListModel. It opens, renames, moves
 * to the trash and shows the properties of the selected items. A rename started by a click depends
 * on how many rows were selected at mouse press. A refresh asked for during a rename waits until
 * the editor closes. Load failures appear as a notice over the empty viewport. Other failures go
 * through reportError(), which always emits errorOccurred() and shows a box only when m_showErrors
 * is set.
 */
#include "ShellList.h"

#include "PermissionsBox.h"

#include "Launcher.h"

#include "DirReader.h"
#include "FolderSizeJob.h"
#include "ShellListModel.h"
#include "ShellTexts.h"
#include "ThumbnailFiles.h"
#include "Trash.h"
#include "UserDirs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>


using namespace rv::platform;

namespace {

// "1,50 Ko (1.536 octets)": the size in its unit and in bytes, the bytes word agreeing with
// the count.
QString sizeAndBytesText(qint64 bytes)
{
    // takesSingular() picks between the singular and plural byte words, and FormatCount() gives
    // the grouped byte count in parentheses.
    const QString pattern = takesSingular(bytes) ? shellText("StrTailleEtOctet", "%1 (%2 octet)")
                                                 : shellText("StrTailleEtOctets", "%1 (%2 octets)");
    return pattern.arg(FormatSize(quint64(bytes)), FormatCount(bytes));
}

// A file URL carrying the path's real bytes, percent-encoded: lossless for any name.
QUrl fileUrl(const QByteArray &nativePath)
{
    // Every byte except "/" is percent-encoded, so a name that is not UTF-8 reaches the URL
    // unchanged.
    return QUrl::fromEncoded("file://" + nativePath.toPercentEncoding("/"), QUrl::StrictMode);
}

QString dateText(qint64 ns)
{
    // Nanoseconds are cut to milliseconds: 1,500,000,000 ns becomes 1500 ms, and any remainder
    // below a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

ShellList::ShellList(QWidget *parent) : QTableView(parent), m_model(new ShellListModel(this))
{
    setObjectName(QStringLiteral("ShellList"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSortingEnabled(true);
    sortByColumn(ShellListModel::NameColumn, Qt::AscendingOrder);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setMouseTracking(true);
    // 100,000 rows: fixed heights keep the header from measuring every row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels of padding above the font height; changeEvent() repeats this when the font
    // changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setColumnWidth(ShellListModel::NameColumn, 300);
    setColumnWidth(ShellListModel::SizeColumn, 100);
    setColumnWidth(ShellListModel::TypeColumn, 160);
    setColumnWidth(ShellListModel::ModifiedColumn, 130);

    // The argument-free signal lets listeners reread the selection through selectionList() or
    // selectedCount().
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit selectionChanged(); });
    connect(m_model, &ShellListModel::populated, this, &ShellList::populated);
    connect(m_model, &ShellListModel::renameFailed, this, &ShellList::reportError);
    // A folder that cannot be read says so where its items would be, not in a box to dismiss
    // before an empty list.
    m_notice = new QLabel(viewport());
    m_notice->setObjectName(QStringLiteral("ShellListNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();
    // A failed load shows its message over the list and also reports it through errorOccurred().
    connect(m_model, &ShellListModel::loadFailed, this, [this](const QString &message) {
        showNotice(message);
        emit errorOccurred(message);
    });
    // As soon as the first rows arrive, the empty text hides the notice.
    connect(m_model, &ShellListModel::firstRowsReady, this, [this] { showNotice(QString()); });
}

QString ShellList::notice() const
{
    return m_notice->isVisible() ? m_notice->text() : QString();
}

void ShellList::showNotice(const QString &text)
{
    m_notice->setText(text);
    // The notice fills the viewport less 16 pixels on each side; resizeEvent() keeps this in step
    // with the viewport.
    m_notice->setGeometry(viewport()->rect().adjusted(16, 16, -16, -16));
    m_notice->setVisible(!text.isEmpty());
}

void ShellList::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    m_notice->setGeometry(viewport()->rect().adjusted(16, 16, -16, -16));
}

void ShellList::setFolder(const QString &path)
{
    setFolderNative(nativePath(path));
}

void ShellList::setFolderNative(const QByteArray &path)
{
    // An open name editor is closed before the model changes folder, and a refresh deferred for
    // the old folder is dropped.
    if (isEditing())
        closePersistentEditor(currentIndex());
    m_refreshPending = false;
    showNotice(QString());
    m_model->setFolderNative(path);
    scrollToTop();
}

QString ShellList::folder() const
{
    return m_model->folder();
}

QByteArray ShellList::folderNative() const
{
    return m_model->folderNative();
}

QList<int> ShellList::selectedRowsInOrder() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows() follows the order of selection, so sorting gives list order, as SelectionList
    // expects.
    std::sort(rows.begin(), rows.end());
    return rows;
}

SelectionList ShellList::selectionList() const
{
    SelectionList list;
    for (int row : selectedRowsInOrder())
        list.append({m_model->filePath(row), m_model->isFolder(row), m_model->nativeFilePath(row)});
    return list;
}

int ShellList::itemCount() const
{
    return m_model->rowCount();
}

int ShellList::selectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

void ShellList::refresh()
{
    // A refresh during a rename would reset the row being edited, so it is only noted and
    // closeEditor() runs it.
    if (isEditing()) {
        m_refreshPending = true;
        return;
    }
    m_model->refresh();
}

void ShellList::mousePressEvent(QMouseEvent *event)
{
    // The count is taken before the base class changes the selection, so edit() can tell whether
    // this click landed on a row that was already the only one selected.
    m_selectedAtPress = selectedCount();
    QTableView::mousePressEvent(event);
}

bool ShellList::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on an item of a multi-selection picks that item; only a click on the one
    // selected item renames it.
    if (trigger == SelectedClicked && (m_selectedAtPress != 1 || selectedCount() != 1))
        return false;
    // Whatever column was clicked, the name is what gets edited.
    const QModelIndex target = index.isValid() ? index.siblingAtColumn(ShellListModel::NameColumn) : index;
    const bool started = QTableView::edit(target, trigger, event);
    // m_wasEditing makes editingStarted() fire once per editing session, even when edit() is
    // called again while an editor is open.
    if (started && !m_wasEditing) {
        m_wasEditing = true;
        emit editingStarted();
    }
    return started;
}

void ShellList::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The flag is set only by edit(), so editingFinished() and the deferred refresh follow only an
    // editor that edit() started.
    if (m_wasEditing) {
        m_wasEditing = false;
        emit editingFinished();
        if (m_refreshPending) {
            m_refreshPending = false;
            m_model->refresh();
        }
    }
}

void ShellList::renameCurrent()
{
    const QModelIndex index = currentIndex();
    if (index.isValid())
        edit(index.siblingAtColumn(ShellListModel::NameColumn), AllEditTriggers, nullptr);
}

void ShellList::openRow(int row)
{
    // A row outside the model is ignored, because the model can be repopulated between the menu
    // opening and the action running.
    if (row < 0 || row >= itemCount())
        return;
    const QByteArray path = m_model->nativeFilePath(row);
    if (m_model->isFolder(row)) {
        // A folder is not opened here; the owner receives its display name and its native bytes
        // and decides where to go.
        emit folderActivated(displayName(path), path);
        return;
    }
    // A file goes to the desktop's default handler through its byte-exact URL; a refusal is
    // reported with the file's display name.
    if (!QDesktopServices::openUrl(fileUrl(path)))
        reportError(shellText("StrOuvertureImpossible", "Impossible d'ouvrir « %1 ».").arg(displayName(path)));
}

void ShellList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler is not called, so a double click only opens, and only when exactly one row
    // is selected.
    if (index.isValid() && selectedCount() == 1)
        openRow(index.row());
    event->accept();
}

void ShellList::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void ShellList::keyPressEvent(QKeyEvent *event)
{
    // While a name editor is open, these keys go to the base class so the editor receives them.
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Return is consumed even when zero or several rows are selected, so it never reaches
            // the base class in that case.
            if (selectedCount() == 1)
                openRow(currentIndex().row());
            return;
        }
        if (event->key() == Qt::Key_Delete && selectedCount() > 0) {
            deleteItems(selectionList());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ShellList::reportError(const QString &message)
{
    emit errorOccurred(message);
    // The box is modal and nests an event loop; errorOccurred() is emitted before it opens.
    if (m_showErrors)
        QMessageBox::warning(this, QStringLiteral("Ravendole"), message);
}

QStringList ShellList::deleteItems(const SelectionList &items, bool confirm)
{
    QStringList errors;
    if (items.isEmpty())
        return errors;
    if (confirm) {
        // The singular question names the item; the plural one gives the count, for example "ces
        // 1.234 éléments".
        const QString question = items.size() == 1
            ? shellText("StrConfirmeCorbeille1", "Voulez-vous vraiment mettre « %1 » à la corbeille ?")
                  .arg(QFileInfo(items.first().path).fileName())
            : shellText("StrConfirmeCorbeille", "Voulez-vous vraiment mettre ces %1 éléments à la corbeille ?")
                  .arg(FormatCount(items.size()));
        if (QMessageBox::question(this, shellText("StrSuppression", "Suppression"), question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            // Even on refusal the list is refreshed, and an empty list of errors is returned.
            refresh();
            return errors;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each item is tried on its own, so one failure does not stop the rest. Thumbnails are removed
    // only for items that reached the trash.
    for (const SelectionItem &item : items) {
        const QString error = moveToTrashNative(item.nativePath);
        if (!error.isEmpty())
            errors.append(error);
        else
            rv::platform::removeThumbnails(item.nativePath);
    }
    QApplication::restoreOverrideCursor();
    if (!errors.isEmpty())
        reportError(errors.join(QLatin1Char('\n')));
    refresh();
    return errors;
}

void ShellList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // A right click on an unselected row makes it the only selection, while a click on a selected
    // row keeps a multi-selection for Supprimer.
    if (!selectionModel()->isRowSelected(index.row(), {}))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setCurrentIndex(index);
    const int row = index.row();
    const bool single = selectedCount() == 1;
    QMenu menu(this);
    // Each action captures the clicked row, not the selection. Open, Rename and Open with are
    // enabled only for a single selection, and Open with only for a file.
    QAction *open = menu.addAction(shellText("MenuOuvrir", "Ouvrir"), this, [this, row] { openRow(row); });
    open->setEnabled(single);
    menu.setDefaultAction(open);
    QAction *with = menu.addAction(shellText("MenuOuvrirAvec", "Ouvrir avec…"), this, [this, row] { openWith(row); });
    with->setEnabled(single && !m_model->isFolder(row));
    menu.addSeparator();
    menu.addAction(shellText("MenuRenommer", "Renommer"), this, &ShellList::renameCurrent)->setEnabled(single);
    menu.addAction(QIcon::fromTheme(QStringLiteral("user-trash")), shellText("MenuSupprimer", "Supprimer"), this,
                   [this] { deleteItems(selectionList()); });
    menu.addSeparator();
    menu.addAction(shellText("MenuProprietes", "Propriétés"), this, [this, row] { showProperties(row); });
    menu.exec(event->globalPos());
}

void ShellList::openWith(int row)
{
    if (row < 0 || row >= itemCount())
        return;
    const QByteArray path = m_model->nativeFilePath(row);
    // The type is guessed from the name's extension alone, without reading the file.
    const QString mime = QMimeDatabase().mimeTypeForFile(displayName(path), QMimeDatabase::MatchExtension).name();
    QList<DesktopApp> apps = desktopApplications();
    // Applications that declare the type come first.
    std::stable_partition(apps.begin(), apps.end(), [&](const DesktopApp &a) { return a.mimeTypes.contains(mime); });

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FormOuvrirAvec"));
    dialog.setWindowTitle(shellText("StrOuvrirAvecTitre", "Ouvrir avec"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(displayName(path), &dialog));
    auto *list = new QListWidget(&dialog);
    for (const DesktopApp &app : apps)
        list->addItem(app.name);
    // The first application is preselected, so Enter or OK works without a choice; an empty list
    // leaves no current row, and accepting then does nothing.
    if (list->count() > 0)
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(420, 480);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return;
    // The application's command line is filled with the file's native path; an invalid result ends
    // silently.
    const Command command = commandForFile(apps[list->currentRow()].exec, path);
    if (!command.isValid())
        return;
    // The command starts with the shown folder; a non-empty return is taken as failure and
    // reported with the file's name.
    if (!startDetached(command, displayName(m_model->folderNative())).isEmpty())
        reportError(shellText("StrOuvertureImpossible", "Impossible d'ouvrir « %1 ».").arg(displayName(path)));
}

void ShellList::showProperties(int row)
{
    if (row < 0 || row >= itemCount())
        return;
    const QByteArray path = m_model->nativeFilePath(row);
    const ShellItem item = m_model->item(row);
    NodeStat info;
    if (!statPath(path, info)) {
        // errno is read straight after statPath() fails, before any other call can change it.
        reportError(QStringLiteral("%1 : %2").arg(displayName(path), errorText(errno)));
        return;
    }
    auto *dialog = new QDialog(this);
    // The dialog is shown without waiting for it and deletes itself on close, so several property
    // dialogs can be open at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("FormProprietes"));
    dialog->setWindowTitle(shellText("StrProprietesTitre", "Propriétés de %1").arg(item.display));
    auto *form = new QFormLayout(dialog);
    const auto add = [&](const char *key, const char *design, const QString &value) {
        auto *label = new QLabel(value, dialog);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(shellText(key, design), label);
        return label;
    };
    add("PropNom", "Nom :", item.display);
    add("PropEmplacement", "Emplacement :", displayName(m_model->folderNative()));
    add("PropType", "Type :", m_model->typeText(item));
    QLabel *size = add("PropTaille", "Taille :", item.isFolder ? shellText("StrCalcul", "calcul…")
                                                               : sizeAndBytesText(info.size));
    if (item.isFolder) {
        // The job is owned by the dialog, and the connection's context is the size label, so a
        // result that lands after the dialog closed goes nowhere.
        auto *job = new FolderSizeJob(dialog);
        connect(job, &FolderSizeJob::finished, size, [size](const QString &, qint64 bytes) {
            size->setText(sizeAndBytesText(bytes));
        });
        job->start(displayName(path));
    }
    add("PropModifie", "Modifié le :", dateText(info.mtimeNs()));
    add("PropAccede", "Dernier accès :", dateText(info.atimeNs()));
    add("PropChange", "Statut changé le :", dateText(info.ctimeNs()));
    // Owner, group and permissions, which the owner may change.
    form->addRow(new PermissionsBox(path, info, dialog));
    if (item.isLink) {
        QByteArray target;
        // The link target is read using the size from the stat as its length; if reading fails, an
        // empty target is shown.
        if (!readLinkPath(path, info.size, target))
            target.clear();
        add("PropCible", "Cible du lien :", displayName(target));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The Close button sends rejected(), which closes the dialog and, through WA_DeleteOnClose,
    // deletes it.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    form->addRow(buttons);
    dialog->show();
}
