/*
 * Reads the thumbnail settings from "Preferences", each under its own settings guard and on
 * demand, and limits the stored edge to one the view can use.
 */
#include "ThumbnailPreferences.h"

#include "SettingsKey.h"

#include <QtGlobal>

namespace {
const QString kKey = QStringLiteral("Preferences");
const QString kKeep = QStringLiteral("CheckGarderSelection.Checked");
const QString kEdge = QStringLiteral("TrackBarVgnTaille.Position");
const QString kFolders = QStringLiteral("CheckVgnImages.Checked");
constexpr int kFallbackEdge = 10;
constexpr int kLargestEdge = 1024;
} // namespace

// For example, 0 or -5 gives 10, 2000 gives 1024, and 96 stays 96.
int ThumbnailPreferences::usableEdge(int stored)
{
    return stored < 1 ? kFallbackEdge : qMin(stored, kLargestEdge);
}

ThumbnailPreferences::Switch ThumbnailPreferences::loadSwitch()
{
    Switch result;
    settingsGuard([&result] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kKey, false))
            return;
        result.keepSelection = key.readBool(kKeep);
        // Read without checking that the value exists, then limited, so whatever readInteger gives
        // for it still yields a usable edge.
        result.edge = usableEdge(key.readInteger(kEdge));
    });
    return result;
}

std::optional<int> ThumbnailPreferences::loadEdge()
{
    std::optional<int> edge;
    settingsGuard([&edge] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        // The edge stays nullopt when the key cannot be opened or has no edge value, so the caller
        // keeps its current size.
        if (key.openKey(kKey, false) && key.valueExists(kEdge))
            edge = usableEdge(key.readInteger(kEdge));
    });
    return edge;
}

bool ThumbnailPreferences::loadFoldersLeftOut()
{
    bool leftOut = false;
    settingsGuard([&leftOut] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kKey, false))
            return;
        // An absent value counts as true, but a key that does not open leaves the default false.
        leftOut = !key.valueExists(kFolders) || key.readBool(kFolders);
    });
    return leftOut;
}
