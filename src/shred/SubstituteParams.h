#pragma once
#include <QString>
#include <QStringList>

// Replaces "%1" by values[0], then "%2" by values[1], and so on, every occurrence of each in
// turn, by plain text substitution ("%10" is therefore hit by "%1" first, as callers expect
// from templates with fewer than ten values).
QString SubstituteParams(const QString &text, const QStringList &values);
