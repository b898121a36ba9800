#pragma once
// The main window's own settings, in the key "Mainform": its place, the left panel's width
// and the view toggles. Read when the window first shows (the left panel's width is written
// then when it is missing), and written together when the window closes.
#include "WindowPlace.h"

#include <optional>

struct MainformSettings
{
    WindowPlace place;
    std::optional<int> leftWidth;   // "PanelGauche.Width"
    std::optional<bool> gauge;      // "miGaugeMemoire.Checked"
    std::optional<bool> filesBar;   // "miObjetsToolbar.Checked"
    std::optional<bool> chartBar;   // "miGraphiquesToolbar.Checked"
    std::optional<bool> titleBar;   // "FBarreDeTitre"

    // Reads the group as three guarded steps (place, left width, toggles); what is absent or
    // could not be read stays empty.
    static MainformSettings load();
    // The left panel's width alone (a splitter zoom going back).
    static std::optional<int> loadLeftWidth();
    static void storeLeftWidth(int width);
    // The list's hidden-items switch ("ActionElementsCaches.Checked"); empty when not stored.
    static std::optional<bool> loadShowHidden();
    static void storeShowHidden(bool show);
    // Writes every value (the empty ones are not written), under one guard.
    void store() const;
};
