#pragma once
// The visual styles offered in the preferences: "Windows", the platform's own look, and seven
// named looks shipped in the program's resources (a palette and a style sheet each, on the
// Fusion style). Names are matched without regard to case.
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

// "Windows" first, then the named styles in alphabetical order.
QStringList visualStyleNames();

// The name as listed by visualStyleNames() for a case-insensitive match; empty when none.
QString findVisualStyle(const QString &name);

// The palette a style sheet declares in its header ("@window=#E9EEF2 @text=#1E2B33 ...").
// Roles it does not name keep the value of 'base'.
QPalette paletteFromStyleSheet(const QString &styleSheet, const QPalette &base);

// Applies a style to the whole application. False (and nothing changed) when the name is not
// available. Main thread only.
bool applyVisualStyle(const QString &name);

// applyVisualStyle, or the error box "Style '%s' non trouvé" with one Close button.
void applyVisualStyleOrTell(const QString &name, QWidget *parent);
