/*
 * Draws a paged horizontal bar chart, both as a widget and into any painter. A page is the slice
 * of m_perPage bars starting at firstOnPage(). setPage keeps m_page inside the page count, and
 * m_lastPageCount lets it notice when only the count changed. geometry() lays out the labels, plot
 * and marks from the fonts and the page's bars. render() draws with that layout and barAt()
 * hit-tests with it, so clicks match what is drawn.
 */
#include "SizeChart.h"

#include "SizeChartData.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kMargin = 6;
constexpr int kGap = 4;

// A step of 1, 2 or 5 times a power of ten giving about five steps up to 'maximum'.
qint64 niceStep(qint64 maximum)
{
    // raw is at least 1, so a maximum of 0 gives a step of 1. Example: 730 gives raw 146, power
    // 100, fraction 1.46, nice 2, step 200.
    const double raw = std::max(1.0, double(maximum) / 5.0);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return std::max<qint64>(1, qint64(nice * power));
}

} // namespace

SizeChart::SizeChart(QWidget *parent) : QWidget(parent)
{
    m_look.labelFont = font();
    m_look.titleFont = font();
    m_look.titleFont.setBold(true);
    m_look.titleFont.setPointSizeF(font().pointSizeF() + 2);
    setMinimumSize(200, 150);
}

void SizeChart::clear()
{
    m_bars.clear();
    // With no bars the page count is 1, so this returns to page 1 and emits pageChanged if the
    // page or the count differed.
    setPage(1);
    update();
}

void SizeChart::addBar(const Bar &bar)
{
    m_bars.append(bar);
    // A new page showing up moves nothing, but the counter must learn of it.
    if (pageCount() != m_lastPageCount)
        setPage(m_page);
    // Only a bar that lands on the shown page needs a repaint. At 24 a page on page 1, bar 25 does
    // not.
    if (m_bars.size() > firstOnPage() && m_bars.size() <= firstOnPage() + m_perPage)
        update();
}

void SizeChart::setMaxPointsPerPage(int perPage)
{
    // Fewer pages may exist now, so the current page is clamped again.
    m_perPage = std::max(1, perPage);
    setPage(m_page);
    update();
}

int SizeChart::pageCount() const
{
    return chartPageCount(int(m_bars.size()), m_perPage);
}

void SizeChart::setPage(int page)
{
    const int count = pageCount();
    const int clamped = std::clamp(page, 1, count);
    // Nothing is emitted when neither the page nor the count moved, which keeps repeated calls
    // quiet.
    if (clamped == m_page && count == m_lastPageCount)
        return;
    m_page = clamped;
    m_lastPageCount = count;
    update();
    emit pageChanged(m_page);
}

int SizeChart::countOnPage() const
{
    // The last page may be partial: 50 bars at 24 a page start page 3 at index 48 and put 2 bars
    // on it.
    return std::clamp(int(m_bars.size()) - firstOnPage(), 0, m_perPage);
}

void SizeChart::setTitleLines(const QStringList &lines)
{
    m_title = lines;
    update();
}

void SizeChart::setBottomAxisTitle(const QString &title)
{
    m_bottomTitle = title;
    update();
}

void SizeChart::setLeftAxisTitle(const QString &title)
{
    m_leftTitle = title;
    update();
}

void SizeChart::setValuePattern(const QString &pattern)
{
    m_pattern = pattern;
    update();
}

void SizeChart::setMarksVisible(bool visible)
{
    m_marks = visible;
    update();
}

void SizeChart::setSeparators(QChar thousands, QChar decimal)
{
    m_thousands = thousands;
    m_decimal = decimal;
    update();
}

void SizeChart::setLook(const Look &look)
{
    m_look = look;
    update();
}

QString SizeChart::markText(qint64 value) const
{
    return formatChartValue(double(value), m_pattern, m_thousands, m_decimal);
}

SizeChart::Geometry SizeChart::geometry(const QRect &area, const QFontMetrics &labelMetrics,
                                         const QFontMetrics &titleMetrics, const QPaintDevice *device) const
{
    Geometry g;
    const QRect inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int titleHeight = m_title.isEmpty() ? 0 : int(m_title.size()) * titleMetrics.lineSpacing() + kGap;
    const int leftTitleWidth = m_leftTitle.isEmpty() ? 0 : labelMetrics.height() + kGap;
    // The scale's numbers, then the bottom axis title.
    const int bottomHeight = labelMetrics.height() + kGap + (m_bottomTitle.isEmpty() ? 0 : labelMetrics.height() + kGap);

    int labelWidth = 0;
    for (int i = firstOnPage(); i < firstOnPage() + countOnPage(); ++i) {
        // Widths are fractional: rounded down, the widest label would be elided for a fraction
        // of a pixel.
        labelWidth = std::max(labelWidth, int(std::ceil(QFontMetricsF(m_look.labelFont, device).horizontalAdvance(m_bars[i].label))) + 1);
        if (m_marks)
            g.markWidth = std::max(g.markWidth, labelMetrics.horizontalAdvance(markText(m_bars[i].value)) + kGap);
    }
    // Room for half the scale's last number, centred on the plot's right edge.
    g.markWidth = std::max(g.markWidth, labelMetrics.horizontalAdvance(QStringLiteral("000")) / 2);
    const int available = inner.width() - leftTitleWidth;
    // The label column takes at most half the width left beside the left title.
    labelWidth = std::min(labelWidth, available / 2);
    g.labels = QRect(inner.left() + leftTitleWidth, inner.top() + titleHeight, labelWidth,
                     std::max(0, inner.height() - titleHeight - bottomHeight));
    const int plotLeft = g.labels.right() + 1 + kGap;
    // The plot stops short of the mark column on the right and is at least 1 pixel wide.
    g.plot = QRect(plotLeft, g.labels.top(), std::max(1, inner.right() - g.markWidth - plotLeft), g.labels.height());
    // Rows are sized for a full page, so bars on a partial last page keep the same height. The
    // floor of 1 keeps barAt's division valid.
    g.rowHeight = std::max(1, g.plot.height() / m_perPage);
    return g;
}

void SizeChart::render(QPainter &painter, const QRect &area) const
{
    painter.save();
    painter.fillRect(area, m_look.background);
    const QFontMetrics labelMetrics(m_look.labelFont, painter.device());
    const QFontMetrics titleMetrics(m_look.titleFont, painter.device());
    const Geometry g = geometry(area, labelMetrics, titleMetrics, painter.device());
    painter.setPen(m_look.text);

    painter.setFont(m_look.titleFont);
    int y = area.top() + kMargin;
    for (const QString &line : m_title) {
        painter.drawText(QRect(area.left(), y, area.width(), titleMetrics.lineSpacing()), Qt::AlignCenter, line);
        y += titleMetrics.lineSpacing();
    }

    painter.setFont(m_look.labelFont);
    if (!m_leftTitle.isEmpty()) {
        painter.save();
        // The origin moves to the left margin at the plot's vertical centre. After rotating by -90
        // degrees, a box from -h/2 to h/2 centres the title along the plot, reading upwards.
        painter.translate(area.left() + kMargin, g.plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-g.plot.height() / 2, 0, g.plot.height(), labelMetrics.height()), Qt::AlignCenter, m_leftTitle);
        painter.restore();
    }

    // Starting at 1 keeps the scale non-zero on an empty page or one with only zero values.
    qint64 maximum = 1;
    for (int i = firstOnPage(); i < firstOnPage() + countOnPage(); ++i)
        maximum = std::max(maximum, m_bars[i].value);
    const qint64 step = niceStep(maximum);
    // The scale's end is the maximum rounded up to a whole step: 730 with step 200 gives 800, with
    // ticks from 0 to 800.
    const qint64 top = (maximum + step - 1) / step * step;
    const auto xOf = [&](qint64 value) { return g.plot.left() + int(double(value) / double(top) * g.plot.width()); };

    // The scale: a grid line and a number per step.
    const int scaleY = g.plot.bottom() + kGap;
    for (qint64 v = 0; v <= top; v += step) {
        const int x = xOf(v);
        painter.setPen(m_look.grid);
        painter.drawLine(x, g.plot.top(), x, g.plot.bottom());
        painter.setPen(m_look.text);
        // The scale always uses "#,##0", whatever value pattern the marks use.
        const QString number = formatChartValue(double(v), QStringLiteral("#,##0"), m_thousands, m_decimal);
        const int w = labelMetrics.horizontalAdvance(number);
        painter.drawText(QRect(x - w / 2 - 1, scaleY, w + 2, labelMetrics.height()), Qt::AlignCenter, number);
    }
    if (!m_bottomTitle.isEmpty())
        painter.drawText(QRect(g.plot.left(), scaleY + labelMetrics.height() + kGap, g.plot.width(), labelMetrics.height()),
                         Qt::AlignCenter, m_bottomTitle);

    for (int k = 0; k < countOnPage(); ++k) {
        const Bar &bar = m_bars[firstOnPage() + k];
        const int rowTop = g.plot.top() + k * g.rowHeight;
        const QRect row(g.labels.left(), rowTop, g.labels.width(), g.rowHeight);
        painter.setPen(m_look.text);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                         labelMetrics.elidedText(bar.label, Qt::ElideMiddle, g.labels.width()));
        // A bar fills 70% of its row and is centred in it vertically.
        const int thickness = std::max(1, g.rowHeight * 7 / 10);
        const QRect rect(g.plot.left(), rowTop + (g.rowHeight - thickness) / 2, xOf(bar.value) - g.plot.left(), thickness);
        // A value that maps to less than a pixel draws no bar. Its label and mark still show.
        if (rect.width() > 0) {
            QLinearGradient gradient(rect.topLeft(), rect.topRight());
            gradient.setColorAt(0, bar.colour.lighter(160));
            gradient.setColorAt(1, bar.colour);
            painter.fillRect(rect, gradient);
            painter.setPen(bar.colour.darker(140));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        if (m_marks) {
            painter.setPen(m_look.text);
            // The mark starts just past the bar's end, so for a zero bar it sits at the plot's
            // left edge.
            painter.drawText(QRect(rect.left() + rect.width() + kGap / 2, rowTop, g.markWidth + kGap, g.rowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, markText(bar.value));
        }
    }
    painter.restore();
}

int SizeChart::barAt(const QPoint &pos) const
{
    // The layout is recomputed from the widget's own fonts and rectangle, the same inputs
    // paintEvent gives render.
    const Geometry g = geometry(rect(), QFontMetrics(m_look.labelFont, this), QFontMetrics(m_look.titleFont, this), this);
    // The hit area spans from the label column through the mark column, from the plot's top
    // downwards.
    if (pos.y() < g.plot.top() || pos.x() < g.labels.left() || pos.x() > g.plot.right() + g.markWidth + kGap)
        return -1;
    // Rows below the page's last bar return -1.
    const int row = (pos.y() - g.plot.top()) / g.rowHeight;
    if (row >= countOnPage())
        return -1;
    return firstOnPage() + row;
}

void SizeChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    render(painter, rect());
}

void SizeChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only the position is emitted. The receiver resolves it with barAt.
    emit doubleClicked(event->position().toPoint());
}
