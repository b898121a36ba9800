// The main window's place on the screen: a stored place never leaves the title bar or a
// border out of reach, whatever screens were there when it was stored.
#include "Mainform.h"
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

QRect TMainform::availableAreaAt(const QPoint &point) const
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TMainform::keepFrameOnScreen()
{
    const QRect inner = geometry();
    QRect frame = frameGeometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (margins.isNull() && !isVisible() && !windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Not framed yet: a title bar and thin borders, as most window managers draw them.
        const int border = 4;
        margins = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
        frame = QRect(pos(), inner.size().grownBy(margins));
    }
    // The screen holding most of the window is the one it must fit.
    const QRect area = availableAreaAt(frame.center());
    const QRect place = frameInside(frame, margins, area);
    if (place.size() != inner.size())
        resize(place.size());
    if (place.topLeft() != pos())
        move(place.topLeft());
}
