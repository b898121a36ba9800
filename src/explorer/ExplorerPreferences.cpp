/*
 * Reads the preferences group of the settings, each step in settingsGuard with its own key.
 * loadStart opens the key for writing, creating it if needed, and fills in the shredder method,
 * style and priority values it finds absent; the other loaders open it read-only and leave absent
 * values empty. Single flags go through readFlag, which also reports whether the guarded step went
 * through.
 */
#include "ExplorerPreferences.h"

#include "SettingsKey.h"

namespace {

const QString kKey = QStringLiteral("Preferences");

// The flag 'name' of the group, when it is there and can be read; one guarded step. 'ok'
// (may be null) tells whether the step went through.
std::optional<bool> readFlag(const QString &name, bool *ok = nullptr)
{
    std::optional<bool> value;
    // settingsGuard's result goes to 'ok', so a caller can tell a failed read from an absent
    // value; both leave 'value' empty.
    const bool good = settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false) && key.valueExists(name))
            value = key.readBool(name);
    });
    if (ok)
        *ok = good;
    return value;
}

ExplorerPreferences::ViewFont readFont(const SettingsKey &key, const QString &view)
{
    ExplorerPreferences::ViewFont font;
    // The font name before its size, as the fonts were designed.
    if (key.valueExists(view + QStringLiteral(".Font")))
        font.family = key.readString(view + QStringLiteral(".Font"));
    if (key.valueExists(view + QStringLiteral(".FontSize")))
        font.points = key.readInteger(view + QStringLiteral(".FontSize"));
    return font;
}

} // namespace

ExplorerPreferences::Start ExplorerPreferences::loadStart()
{
    Start start;
    settingsGuard([&start] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // Opened with creation: on a first run the key is made here and the defaults below are
        // written into it.
        if (!key.openKey(kKey, true))
            return;
        if (!key.valueExists(QStringLiteral("ComboShredderMethod.ItemIndex")))
            key.writeInteger(QStringLiteral("ComboShredderMethod.ItemIndex"), 1);
        if (key.valueExists(QStringLiteral("ComboBStyle"))) {
            start.style = key.readString(QStringLiteral("ComboBStyle"));
        } else {
            key.writeString(QStringLiteral("ComboBStyle"), QStringLiteral("Windows"));
            start.style = QStringLiteral("Windows");
        }
        // A priority just written as the default stays empty in 'start', so the window applies no
        // priority on that run.
        if (key.valueExists(QStringLiteral("RadioGroupPriority.ItemIndex")))
            start.priority = key.readInteger(QStringLiteral("RadioGroupPriority.ItemIndex"));
        else
            key.writeInteger(QStringLiteral("RadioGroupPriority.ItemIndex"), 1);
    });
    return start;
}

ExplorerPreferences::View ExplorerPreferences::loadView()
{
    View view;
    settingsGuard([&view] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kKey, false))
            return;
        if (key.valueExists(QStringLiteral("CheckLigneDossier.Checked")))
            view.rowSelect = key.readBool(QStringLiteral("CheckLigneDossier.Checked"));
        if (key.valueExists(QStringLiteral("CheckBoxGrid.Checked")))
            view.grid = key.readBool(QStringLiteral("CheckBoxGrid.Checked"));
        view.list = readFont(key, QStringLiteral("ShellList"));
        view.tree = readFont(key, QStringLiteral("ShellTree"));
    });
    return view;
}

std::optional<bool> ExplorerPreferences::loadToolbarText()
{
    return readFlag(QStringLiteral("CheckBoxToolBarText.Checked"));
}

bool ExplorerPreferences::loadSelectInverse()
{
    bool ok = false;
    const std::optional<bool> include = readFlag(QStringLiteral("CheckBoxSelectInverse.Checked"), &ok);
    // A failed step gives false even when a value was read before it failed.
    return ok && include.value_or(false);
}
