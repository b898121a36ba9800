#pragma once
// Small helpers shared by the tool windows of this folder.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace utilwin {

// Gives a widget or action its component name (the language file's keys use it).
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The language file's text for 'key' of 'section', or 'fallback' when it is missing or empty.
QString text(const QString &section, const char *key, const QString &fallback = {});

// Places 'window' at the centre of 'around' (or of its screen when 'around' is null).
void centreOn(QWidget *window, const QWidget *around);

// How a window tells the user something and asks yes or no. The defaults are message boxes
// titled "Ravendole"; tests replace them so that no box waits for a click.
struct Prompts
{
    std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &message)> tell;
    std::function<bool(QWidget *parent, const QString &question)> ask;
};
Prompts &prompts();

} // namespace utilwin
