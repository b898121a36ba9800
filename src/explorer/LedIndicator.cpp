/*
 * Paints the small round light, with a fixed size taken from sizeHint(), and repaints it only when
 * setOn() changes its state.
 */
#include "LedIndicator.h"

#include <QPainter>

TLedIndicator::TLedIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void TLedIndicator::setOn(bool on)
{
    // Setting the state it already has schedules no repaint.
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void TLedIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(m_on ? QColor(0xE0, 0x20, 0x20) : QColor(Qt::white));
    // The inset keeps the antialiased outline inside the widget's rectangle.
    painter.drawEllipse(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}
