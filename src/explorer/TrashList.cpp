/*
 * Shows the trash as a count label above a table view, both bound to a TrashListModel that the
 * widget owns. reload puts up a reading notice and asks the model to read; the model's loaded
 * signal then drives showCount. The restore and delete commands act on selectedRows, which are
 * sorted row numbers handed to the model. The context menu and the Delete key both reach
 * deleteSelected with a question, and both are held back while the model is working. The model's
 * finished signal drives showErrors, which passes errors on and can also show them in a box.
 */
#include "TrashList.h"

#include "ItemMessages.h"
#include "Places.h"
#include "TrashListModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TrashList::TrashList(QWidget *parent)
    : QWidget(parent), m_model(new TrashListModel(this)), m_view(new QTableView(this)), m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("ListeCorbeille"));
    m_view->setObjectName(QStringLiteral("ListeCorbeilleVue"));
    m_count->setObjectName(QStringLiteral("ListeCorbeilleCompte"));
    m_count->setContentsMargins(6, 3, 6, 3);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setShowGrid(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWordWrap(false);
    // Rows and headers as in the file list, whose place this view takes.
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the widget's font: its line height plus 6 pixels, so a 17-pixel font
    // gives 23-pixel rows; Fixed mode stops rows from being resized one by one.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *header = m_view->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The origin column takes whatever width the three interactive columns leave (220, 130 and 90
    // pixels at start), since the last section is not stretched.
    header->setSectionResizeMode(TrashListModel::OriginColumn, QHeaderView::Stretch);
    header->resizeSection(TrashListModel::NameColumn, 220);
    header->resizeSection(TrashListModel::DeletedColumn, 130);
    header->resizeSection(TrashListModel::SizeColumn, 90);
    // With CustomContextMenu the view emits customContextMenuRequested, which is handled below,
    // instead of showing a default menu.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches Delete on the view; see eventFilter.
    m_view->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_count);
    // Stretch 1 gives all spare height to the table, while the label keeps its own height.
    layout->addWidget(m_view, 1);

    connect(m_model, &TrashListModel::loaded, this, &TrashList::showCount);
    connect(m_model, &TrashListModel::finished, this, &TrashList::showErrors);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = createContextMenu(this);
        // A new menu is built for each request, so its enabled state matches the selection and
        // model state at that moment; popup does not block, so WA_DeleteOnClose frees the menu
        // once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The position arrives in viewport coordinates, so it is mapped through the viewport
        // rather than the view.
        menu->popup(m_view->viewport()->mapToGlobal(at));
    });
}

void TrashList::reload()
{
    // The reading notice stays until the model's loaded signal reaches showCount.
    m_count->setText(placesText("StrLectureCorbeille", "Lecture de la corbeille…"));
    m_model->reload();
}

void TrashList::showCount()
{
    // Zero gives the empty-trash text, one gives the singular text, and any larger count fills %1
    // in the plural text, e.g. 5 gives "5 éléments dans la corbeille".
    const int count = m_model->rowCount();
    if (count == 0)
        m_count->setText(placesText("StrCorbeilleVide", "La corbeille est vide."));
    else if (count == 1)
        m_count->setText(placesText("StrCorbeilleUnElement", "1 élément dans la corbeille"));
    else
        m_count->setText(placesText("StrCorbeilleElements", "%1 éléments dans la corbeille").arg(count));
}

QList<int> TrashList::selectedRows() const
{
    QList<int> rows;
    // The selection model gives one index per fully selected row, in selection order rather than
    // row order; the sort makes rows.first() the top row.
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TrashList::restoreSelected()
{
    const QList<int> rows = selectedRows();
    // An empty selection starts nothing; restoreRows returns false while earlier work runs, and
    // that result is dropped here, so the request simply does nothing.
    if (!rows.isEmpty())
        m_model->restoreRows(rows);
}

void TrashList::deleteSelected(bool confirm)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // A single row names the entry through entryName, while several rows give only their count; No
    // is the default button, so pressing Enter declines.
    if (confirm) {
        const QString question = rows.size() == 1
            ? placesText("StrConfirmeSuppression1", "Supprimer définitivement « %1 » ? Il ne pourra plus être restauré.")
                  .arg(TrashListModel::entryName(m_model->entry(rows.first())))
            : placesText("StrConfirmeSuppression", "Supprimer définitivement ces %1 éléments ? Ils ne pourront plus être restaurés.")
                  .arg(rows.size());
        const auto answer = QMessageBox::question(this, placesText("StrSuppressionTitre", "Suppression définitive"),
                                                  question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // deleteRows starts nothing while earlier work still runs.
    m_model->deleteRows(rows);
}

QMenu *TrashList::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ListeCorbeilleMenu"));
    // Computed once, when the menu is built, so an open menu does not follow later changes of
    // selection or model state.
    const bool canAct = !selectedRows().isEmpty() && !m_model->isWorking();
    QAction *restore = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-undo")),
                                       placesText("MenuRestaurer", "Restaurer"), this, &TrashList::restoreSelected);
    restore->setObjectName(QStringLiteral("MenuRestaurer"));
    restore->setEnabled(canAct);
    QAction *remove = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")),
                                      placesText("MenuSupprimerDefinitivement", "Supprimer définitivement"), this,
                                      [this] { deleteSelected(true); });
    remove->setObjectName(QStringLiteral("MenuSupprimerDefinitivement"));
    remove->setEnabled(canAct);
    return menu;
}

void TrashList::showErrors(const QStringList &errors)
{
    // An empty list means every entry succeeded, so nothing is signalled.
    if (errors.isEmpty())
        return;
    // The signal is emitted before the box because QMessageBox::warning runs a modal loop and
    // would hold listeners until it closed.
    emit errorsOccurred(errors);
    // When setShowErrorMessages(false) has been called, the signal is the only report.
    if (m_showErrors)
        QMessageBox::warning(this, placesText("PlaceCorbeille", "Corbeille"), itemLinesMessage(errors));
}

bool TrashList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A Delete pressed while work runs is not consumed and reaches the view as usual.
        if (key->key() == Qt::Key_Delete && !m_model->isWorking()) {
            deleteSelected(true);
            // Returning true keeps the key from the view.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
