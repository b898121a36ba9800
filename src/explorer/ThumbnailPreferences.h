#pragma once
// What the thumbnail view reads of the key "Preferences", each at the moment it needs it.
// GUI thread (a failure shows "Erreur de lecture du registre" through the settings guard).
#include <optional>

struct ThumbnailPreferences
{
    // Read when the view is switched: "CheckGarderSelection.Checked" and
    // "TrackBarVgnTaille.Position", read without testing that they exist (the preferences
    // window writes both when it closes). A value that cannot be read shows the registry
    // error message once and keeps its default: keep false, edge 10. A key that cannot be
    // opened keeps both defaults without a message.
    struct Switch
    {
        bool keepSelection = false;
        int edge = 10;
    };
    static Switch loadSwitch();

    // "TrackBarVgnTaille.Position" when it exists (the list keeps its own size otherwise).
    static std::optional<int> loadEdge();

    // Whether folders are left out of the thumbnails: "CheckVgnImages.Checked" when it exists;
    // left out when the value is absent; shown when the key cannot be opened.
    static bool loadFoldersLeftOut();

    // An edge as the view can use it: 10 for a value below 1 (a damaged store), at most 1024.
    static int usableEdge(int stored);
};
