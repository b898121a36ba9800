/*
 * Fills the numbered placeholders of a template with the given values, lowest number first.
 */
#include "SubstituteParams.h"

QString SubstituteParams(const QString &text, const QStringList &values)
{
    QString result = text;
    for (int i = 0; i < values.size(); ++i)
        result.replace(QLatin1Char('%') + QString::number(i + 1), values[i]);
    return result;
}
