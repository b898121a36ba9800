#pragma once
// The search window's settings, in the key "Recherches": the masks it opens with and its
// place. Read when the window opens; the default masks are written when the stored ones are
// missing or blank, the place when the window closes.
#include "WindowPlace.h"

#include <QString>

struct SearchSettings
{
    QString junkFiles;   // "JunkFiles"; empty when absent
    WindowPlace place;

    // Reads the group: the masks and the place under a guard each, as two steps; what could
    // not be read keeps its default.
    static SearchSettings load();
    static void storeJunkFiles(const QString &text);
    static void storePlace(const QRect &place);
};
