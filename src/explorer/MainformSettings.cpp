/*
 * Reads and writes the main window's values under the settings key "Mainform", each step running
 * through settingsGuard. The four view toggles share one table of value names and member pointers,
 * so load and store walk the same list in the same order. loadLeftWidth and loadShowHidden read
 * single values and return empty when the key or value is absent. store writes only the fields
 * that hold a value, so an empty field leaves what is already stored.
 */
#include "MainformSettings.h"

#include "SettingsKey.h"

#include <array>

namespace {

const QString kKey = QStringLiteral("Mainform");
const QString kLeftWidth = QStringLiteral("PanelGauche.Width");

// The toggles by value name, in the order they are written.
using Toggle = std::pair<const char *, std::optional<bool> MainformSettings::*>;
// Each row binds a value name to a member pointer: load assigns through settings.*field, and store
// reads through this->*field. A new toggle therefore needs a member and a row here.
const std::array<Toggle, 4> kToggles{{{"miGaugeMemoire.Checked", &MainformSettings::gauge},
                                      {"miObjetsToolbar.Checked", &MainformSettings::filesBar},
                                      {"miGraphiquesToolbar.Checked", &MainformSettings::chartBar},
                                      {"FBarreDeTitre", &MainformSettings::titleBar}}};

} // namespace

MainformSettings MainformSettings::load()
{
    MainformSettings settings;
    // The place, the left width and the toggles are read in separate guarded steps, and each opens
    // its own read-only key.
    settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false))
            settings.place = WindowPlace::read(key);
    });
    settings.leftWidth = loadLeftWidth();
    settingsGuard([&settings] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kKey, false))
            return;
        for (const auto &[name, field] : kToggles) {
            // A toggle that was never stored stays empty rather than false, so the caller can tell
            // "never stored" from "off".
            if (key.valueExists(QLatin1String(name)))
                settings.*field = key.readBool(QLatin1String(name));
        }
    });
    return settings;
}

std::optional<int> MainformSettings::loadLeftWidth()
{
    std::optional<int> width;
    settingsGuard([&width] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false) && key.valueExists(kLeftWidth))
            width = key.readInteger(kLeftWidth);
    });
    return width;
}

void MainformSettings::storeLeftWidth(int width)
{
    settingsGuard([width] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (key.openKey(kKey, true))
            key.writeInteger(kLeftWidth, width);
    });
}

void MainformSettings::store() const
{
    settingsGuard([this] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kKey, true))
            return;
        // The place is written only when all four parts are present; a partial place writes
        // nothing. The rectangle is built from left, top, width and height, in that order.
        if (place.top && place.left && place.width && place.height)
            WindowPlace::write(key, QRect(*place.left, *place.top, *place.width, *place.height));
        if (leftWidth)
            key.writeInteger(kLeftWidth, *leftWidth);
        for (const auto &[name, field] : kToggles) {
            if (const std::optional<bool> &value = this->*field)
                key.writeBool(QLatin1String(name), *value);
        }
    });
}

// The hidden-items switch of the list, stored as soon as it changes.
namespace {
const QString kShowHidden = QStringLiteral("ActionElementsCaches.Checked");
}

std::optional<bool> MainformSettings::loadShowHidden()
{
    std::optional<bool> show;
    settingsGuard([&show] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false) && key.valueExists(kShowHidden))
            show = key.readBool(kShowHidden);
    });
    return show;
}

void MainformSettings::storeShowHidden(bool show)
{
    settingsGuard([show] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (key.openKey(kKey, true))
            key.writeBool(kShowHidden, show);
    });
}
