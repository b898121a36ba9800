#pragma once
// What the explorer reads of the key "Preferences" (the preferences window writes it), each
// group at the moment the window needs it. Only the start group writes: the values it finds
// missing, with their defaults, when the window is created.
#include <QString>

#include <optional>

struct ExplorerPreferences
{
    // Read (and completed) when the window is created: "ComboBStyle" ("Windows" when absent)
    // and "RadioGroupPriority.ItemIndex" (1 written when absent, and then not applied);
    // "ComboShredderMethod.ItemIndex" is written as 1 when absent. A null style: not read.
    struct Start
    {
        QString style;
        std::optional<int> priority;
    };
    static Start loadStart();

    // The look of the file list and the folder tree, read when the window shows.
    struct ViewFont
    {
        std::optional<QString> family;   // "<view>.Font"
        std::optional<int> points;       // "<view>.FontSize"
    };
    struct View
    {
        std::optional<bool> rowSelect;   // "CheckLigneDossier.Checked"
        std::optional<bool> grid;        // "CheckBoxGrid.Checked"
        ViewFont list;                   // "ShellList.…"
        ViewFont tree;                   // "ShellTree.…"
    };
    static View loadView();

    // "CheckBoxToolBarText.Checked"; empty when absent.
    static std::optional<bool> loadToolbarText();
    // "CheckBoxSelectInverse.Checked"; false when absent or when it could not be read.
    static bool loadSelectInverse();
};
