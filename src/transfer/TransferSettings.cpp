/*
 * Reads the one paste setting from the read-only Preferences key, keeping the default when
 * anything is missing.
 */
#include "TransferSettings.h"

#include "SettingsKey.h"

TransferSettings TransferSettings::load()
{
    TransferSettings settings;
    settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        // The value is read only when it exists, so a missing key or value leaves originalsArchive
        // true.
        if (key.openKey(QStringLiteral("Preferences"), false)
            && key.valueExists(QStringLiteral("CheckZIP.Checked")))
            settings.originalsArchive = key.readBool(QStringLiteral("CheckZIP.Checked"));
    });
    return settings;
}
