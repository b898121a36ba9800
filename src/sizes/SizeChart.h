#pragma once
// The size chart: horizontal bars in the order they are added, one page of bars at a time,
// drawn with QPainter.
//
// Layout, from the top: the title lines (none when the title is empty), the bars with their
// labels on the left and their value marks at their ends, the value scale and the bottom
// axis title; the left axis title runs upwards along the left edge. The first bar of a page
// is at the top. Each page scales to its own largest value. The label column takes the width
// of the page's widest label, up to half the chart; a longer label is elided in the middle,
// so both its number and the end of its name stay readable.
//
// The same drawing serves the screen and the printer (render()). GUI thread only.
#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

class SizeChart : public QWidget
{
    Q_OBJECT
public:
    struct Bar
    {
        qint64 value = 0;
        QString label;
        QColor colour;
        QByteArray native;   // the item the bar stands for
    };

    explicit SizeChart(QWidget *parent = nullptr);

    void clear();
    void addBar(const Bar &bar);
    const QList<Bar> &bars() const { return m_bars; }

    // Paging: 'perPage' bars a page (at least 1). setPage clamps to the pages there are and
    // emits pageChanged when the page or the page count changes.
    void setMaxPointsPerPage(int perPage);
    int maxPointsPerPage() const { return m_perPage; }
    int page() const { return m_page; }
    int pageCount() const;
    void setPage(int page);

    // The bar under 'pos' (widget coordinates): its index in bars(), or -1. A bar answers
    // over its whole row, label and mark included, so a bar of value 0 can be hit too.
    int barAt(const QPoint &pos) const;

    void setTitleLines(const QStringList &lines);
    QStringList titleLines() const { return m_title; }
    void setBottomAxisTitle(const QString &title);
    QString bottomAxisTitle() const { return m_bottomTitle; }
    void setLeftAxisTitle(const QString &title);
    QString leftAxisTitle() const { return m_leftTitle; }
    void setValuePattern(const QString &pattern);
    QString valuePattern() const { return m_pattern; }
    void setMarksVisible(bool visible);
    bool marksVisible() const { return m_marks; }
    void setSeparators(QChar thousands, QChar decimal);
    // The value mark of a bar as the chart writes it.
    QString markText(qint64 value) const;

    // The look the editor changes.
    struct Look
    {
        QFont titleFont;
        QFont labelFont;
        QColor background = Qt::white;
        QColor text = Qt::black;
        QColor grid = QColor(220, 220, 220);
    };
    const Look &look() const { return m_look; }
    void setLook(const Look &look);

    // Draws the current page into 'area' of 'painter' (screen or printer).
    void render(QPainter &painter, const QRect &area) const;

signals:
    void pageChanged(int page);
    void doubleClicked(const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Geometry
    {
        QRect labels;   // the label column
        QRect plot;     // where the bars grow
        int rowHeight = 0;
        int markWidth = 0;
    };
    Geometry geometry(const QRect &area, const QFontMetrics &labelMetrics, const QFontMetrics &titleMetrics,
                      const QPaintDevice *device) const;
    int firstOnPage() const { return (m_page - 1) * m_perPage; }
    int countOnPage() const;

    QList<Bar> m_bars;
    int m_perPage = 24;
    int m_page = 1;
    int m_lastPageCount = 1;
    QStringList m_title;
    QString m_bottomTitle;
    QString m_leftTitle;
    QString m_pattern;
    bool m_marks = true;
    QChar m_thousands = QLatin1Char('.');
    QChar m_decimal = QLatin1Char(',');
    Look m_look;
};
