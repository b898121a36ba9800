/*
 * Holds the helpers the tool windows share: language-file lookup with a fallback text, centring a
 * window, and the replaceable message and question prompts.
 */
#include "UtilityWindow.h"

#include "Formatting.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace utilwin {

QString text(const QString &section, const char *key, const QString &fallback)
{
    const QString value = appText(section, QLatin1String(key));
    return value.isEmpty() ? fallback : value;
}

void centreOn(QWidget *window, const QWidget *around)
{
    QRect area;
    if (around && around->isVisible())
        area = around->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Without a visible 'around' or a primary screen the area stays invalid and the window is left
    // where it is.
    if (!area.isValid())
        return;
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

Prompts &prompts()
{
    // Built once on first call and returned by reference, so a replacement of tell or ask lasts
    // for every later caller.
    static Prompts p{
        [](QWidget *parent, QMessageBox::Icon icon, const QString &message) {
            QMessageBox box(icon, QStringLiteral("Ravendole"), message, QMessageBox::Ok, parent);
            box.exec();
        },
        [](QWidget *parent, const QString &question) {
            return QMessageBox::question(parent, QStringLiteral("Ravendole"), question,
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        }};
    return p;
}

} // namespace utilwin
