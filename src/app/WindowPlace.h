#pragma once
// A window's place as its settings key keeps it: the values "Top", "Left", "Width" and
// "Height" (integers, pixels). Each window reads what is there and picks its own defaults.
#include <QRect>

#include <optional>

class SettingsKey;

struct WindowPlace
{
    std::optional<int> top, left, width, height;

    // The values present in the open 'key'; throws SettingsError as the key does.
    static WindowPlace read(const SettingsKey &key);
    // Writes the four values into the open 'key', in that order.
    static void write(SettingsKey &key, const QRect &place);
};
