/*
 * Reads and writes the search window's masks and place under the key "Recherches", with each
 * access inside its own settingsGuard.
 */
#include "SearchSettings.h"

#include "SettingsKey.h"

namespace {
const QString kKey = QStringLiteral("Recherches");
const QString kJunkFiles = QStringLiteral("JunkFiles");
}

SearchSettings SearchSettings::load()
{
    SearchSettings settings;
    // Separate guards keep a failure while reading the masks from losing the place. A missing
    // JunkFiles value leaves junkFiles empty.
    settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false) && key.valueExists(kJunkFiles))
            settings.junkFiles = key.readString(kJunkFiles);
    });
    settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false))
            settings.place = WindowPlace::read(key);
    });
    return settings;
}

void SearchSettings::storeJunkFiles(const QString &text)
{
    settingsGuard([&text] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // Writes open the key with true and reads with false. When the key does not open, nothing
        // is written.
        if (key.openKey(kKey, true))
            key.writeString(kJunkFiles, text);
    });
}

void SearchSettings::storePlace(const QRect &place)
{
    settingsGuard([&place] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (key.openKey(kKey, true))
            WindowPlace::write(key, place);
    });
}
