/*
 * Moves the four column widths between the settings key and the window's remembered array. load
 * only reads; apply reads each stored width or writes the current one where none is stored, so a
 * first run fills the key; changed decides whether a store is worth it, and store writes the
 * widths the user set.
 */
#include "ColumnWidths.h"

#include "SettingsKey.h"

#include <cmath>

namespace {

const QString kKey = QStringLiteral("VELcolonnes");

QString valueName(int column)
{
    return QStringLiteral("Col%1").arg(column);
}

} // namespace

namespace ColumnWidths {

void load(Remembered &remembered)
{
    settingsGuard([&remembered] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kKey, false))
            return;
        for (int i = 0; i < kColumns; ++i) {
            if (key.valueExists(valueName(i))) {
                const int width = key.readInteger(valueName(i));
                // A stored width of 0 or below is skipped, so the column keeps the width already
                // remembered.
                if (width > 0)
                    remembered[i] = quint16(width);
            }
        }
    });
}

Current apply(const Current &current, Remembered &remembered)
{
    Current widths = current;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kKey, true))
            return;
        for (int i = 0; i < kColumns; ++i) {
            if (key.valueExists(valueName(i))) {
                remembered[i] = quint16(key.readInteger(valueName(i)));
            } else {
                key.writeInteger(valueName(i), current[i]);
                remembered[i] = quint16(current[i]);
            }
            widths[i] = remembered[i];
        }
    });
    return widths;
}

bool changed(const Current &current, const Remembered &remembered)
{
    for (int i = 0; i < kColumns; ++i) {
        // A remembered 100 against a current 104 is no change; 106 is.
        if (std::fabs(double(current[i]) - double(remembered[i])) > kTolerance)
            return true;
    }
    return false;
}

bool store(const Current &current, Remembered &remembered)
{
    // store catches SettingsError itself instead of going through settingsGuard, so a failure
    // stays silent and comes back as false.
    try {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kKey, true))
            return false;
        for (int i = 0; i < kColumns; ++i) {
            if (current[i] > 0 && current[i] < 65535) {
                key.writeInteger(valueName(i), current[i]);
                remembered[i] = quint16(current[i]);
            }
        }
        return true;
    } catch (const SettingsError &) {
        return false;
    }
}

} // namespace ColumnWidths
