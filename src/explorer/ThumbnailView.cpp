/*
 * Shows the file list as a grid of thumbnails that shares ShellList's model and selection model. A
 * delegate paints each cell and asks the loader for the file's picture; a miss is recorded in the
 * view during the paint. After the paint the view asks the loader for those misses in reverse
 * order. Loader results are gathered by a single-shot timer into one viewport update. Model
 * changes schedule a zero-delay pass that hides folder rows and unselects them when folders are
 * left out.
 */
#include "ThumbnailView.h"

#include "ShellList.h"
#include "ShellListModel.h"
#include "ThumbnailLoader.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

constexpr int kMargin = 6;
constexpr int kRepaintMs = 40;

// Draws an item as its picture above its name. The picture comes from the loader (asked for
// here, which is what makes only the items on screen get thumbnails) or is the type icon.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    // The view owns the delegate as its parent and is read on every paint for its edge, model and
    // loader.
    ThumbnailDelegate(ThumbnailView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The index is ignored, so every cell has the same size. With edge 96 and a 16-pixel font
        // height, a cell is max(96,48)+12 = 108 wide and 96+32+18 = 146 high.
        const int edge = m_view->edge();
        const int text = option.fontMetrics.height() * 2;
        return {qMax(edge, 48) + 2 * kMargin, edge + text + 3 * kMargin};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int edge = m_view->edge();
        // The 1-pixel inset leaves a gap between cells in the grid.
        const QRect cell = opt.rect.adjusted(1, 1, -1, -1);
        if (opt.state & QStyle::State_Selected)
            painter->fillRect(cell, opt.palette.brush(QPalette::Highlight));
        // The picture box is a square of the edge's size, centred across the cell and one margin
        // below its top.
        const QRect picture(cell.left() + (cell.width() - edge) / 2, cell.top() + kMargin, edge, edge);
        drawPicture(painter, picture, index);
        const QRect textRect(cell.left() + kMargin / 2, picture.bottom() + kMargin,
                             cell.width() - kMargin, cell.bottom() - picture.bottom() - kMargin);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                           : QPalette::Text));
        // The name is elided to about twice the box width and wrapped anywhere, so that it fits
        // the two text lines the size hint reserves.
        const QString name = opt.fontMetrics.elidedText(opt.text, Qt::ElideMiddle, textRect.width() * 2 - 8);
        painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
        if (opt.state & QStyle::State_HasFocus)
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }

private:
    void drawPicture(QPainter *painter, const QRect &box, const QModelIndex &index) const
    {
        const ShellListModel *model = m_view->listModel();
        // Folders never ask the loader and always get their type icon.
        const ShellItem &item = model->item(index.row());
        if (!item.isFolder) {
            const QByteArray path = model->nativeFilePath(index.row());
            bool none = false;
            // A null image without 'none' means the thumbnail is not ready yet, so it is recorded
            // for the request after the paint. With 'none' set, the type icon is used and nothing
            // is asked for.
            const QImage image = m_view->loader()->thumbnail(path, item.mtimeNs, &none, false);
            if (image.isNull() && !none)
                m_view->noteMissing(path, item.mtimeNs);
            if (!image.isNull()) {
                // The image is scaled to fit the box while keeping its shape, but is never
                // enlarged: 200x100 in a 96 box gives 96x48, and 40x30 stays 40x30.
                const QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(image.size());
                const QRect target(box.left() + (box.width() - size.width()) / 2,
                                   box.top() + (box.height() - size.height()) / 2, size.width(), size.height());
                painter->drawImage(target, image);
                return;
            }
        }
        // The type icon, not wider than a large icon: an icon blown up to a photo's size
        // looks blurred.
        const int side = qMin(box.width(), 64);
        // The icon side is the box width capped at 64, and the icon is centred in the picture box.
        const QRect iconBox(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
        model->icon(item).paint(painter, iconBox);
    }

    ThumbnailView *m_view;
};

} // namespace

ThumbnailView::ThumbnailView(ShellList *list, QWidget *parent)
    : QListView(parent), m_list(list), m_model(list->listModel()), m_loader(new ThumbnailLoader(this)),
      m_repaint(new QTimer(this)), m_rehide(new QTimer(this))
{
    // setModel makes a selection model of the view's own. It is replaced by the list's model and
    // then deleted, because setSelectionModel does not delete the old one.
    setModel(m_model);
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(list->selectionModel());
    delete own;
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // Uniform sizes match the size hint, which is the same for every index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows, as the report view selects them: the window counts selected rows.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ThumbnailDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Setting the edge also sets the loader's edge and the grid size, so it must come after the
    // delegate is installed.
    setEdge(96);

    m_repaint->setSingleShot(true);
    m_repaint->setInterval(kRepaintMs);
    // The first result starts the 40 ms timer, and later results are ignored while it runs, so a
    // burst of results leads to a single repaint.
    connect(m_repaint, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    connect(m_loader, &ThumbnailLoader::ready, m_repaint, [this] {
        if (!m_repaint->isActive())
            m_repaint->start();
    });
    // The rows change under the view on every read of the folder: hide the folders again once
    // the model has settled.
    m_rehide->setSingleShot(true);
    // A zero interval runs the pass once, after the signals of one model change have all been
    // handled.
    m_rehide->setInterval(0);
    connect(m_rehide, &QTimer::timeout, this, &ThumbnailView::updateHiddenRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ThumbnailView::scheduleHiddenRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ThumbnailView::scheduleHiddenRows);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ThumbnailView::scheduleHiddenRows);
    connect(m_model, &ShellListModel::populated, this, &ThumbnailView::scheduleHiddenRows);
    // The loader is cleared before the old rows go away.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, m_loader, &ThumbnailLoader::clear);
}

void ThumbnailView::setEdge(int edge)
{
    // The edge is clamped to at least 1, and the loader's edge is set first because the size hint
    // below reads it back through edge().
    edge = qMax(1, edge);
    m_loader->setEdge(edge);
    setIconSize(QSize(edge, edge));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The grid size is taken from the delegate's own size hint, so grid and cells stay the same
    // size.
    const QSize cell = itemDelegate()->sizeHint(option, {});
    setGridSize(cell);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int ThumbnailView::edge() const
{
    return m_loader->edge();
}

void ThumbnailView::setFoldersLeftOut(bool leftOut)
{
    m_foldersLeftOut = leftOut;
    updateHiddenRows();
}

void ThumbnailView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    updateHiddenRows();
}

void ThumbnailView::paintEvent(QPaintEvent *event)
{
    // The delegate fills m_missing during the base class's paint.
    m_missing.clear();
    QListView::paintEvent(event);
    // Items paint from the top; the loader serves the last asked first.
    for (auto it = m_missing.crbegin(); it != m_missing.crend(); ++it)
        m_loader->thumbnail(it->first, it->second);
    m_missing.clear();
}

void ThumbnailView::scheduleHiddenRows()
{
    // A hidden view skips the pass, and showEvent runs a full one when the view appears again.
    if (isVisible() && !m_rehide->isActive())
        m_rehide->start();
}

void ThumbnailView::updateHiddenRows()
{
    QItemSelection hiddenSelected;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        // When folders are shown, this also unhides any rows that an earlier pass hid.
        const bool hide = m_foldersLeftOut && m_model->isFolder(row);
        if (isRowHidden(row) != hide)
            setRowHidden(row, hide);
        // Hidden selected rows are collected across all their columns and unselected in a single
        // call.
        if (hide && selectionModel()->isRowSelected(row, {}))
            hiddenSelected.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    // A folder that is not shown is not part of the selection the commands act on.
    if (!hiddenSelected.isEmpty())
        selectionModel()->select(hiddenSelected, QItemSelectionModel::Deselect);
}
