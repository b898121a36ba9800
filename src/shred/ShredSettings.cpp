/*
 * methodIndex keeps its default of 1 when the Preferences key does not open; load returns whatever
 * settingsGuard reports for the lambda.
 */
#include "ShredSettings.h"

#include "SettingsKey.h"

bool ShredSettings::load(ShredSettings &settings)
{
    return settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(QStringLiteral("Preferences"), false))
            settings.methodIndex = key.readInteger(QStringLiteral("ComboShredderMethod.ItemIndex"));
    });
}
