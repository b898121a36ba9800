#pragma once
// A window's place as its settings key keeps it: the values "Top", "Left", "Width" and
// "Height" (integers, pixels). Each window reads what is there and picks its own defaults.
// GUI thread only (the settings guard may show a message).
#include <QMargins>
#include <QRect>

#include <optional>

class QString;
class SettingsKey;

struct WindowPlace
{
    std::optional<int> top, left, width, height;   // each empty when not stored

    // The values present in the open 'key'; throws SettingsError as the key does.
    static WindowPlace read(const SettingsKey &key);
    // Writes the four values into the open 'key', in that order.
    static void write(SettingsKey &key, const QRect &place);
};

// For a window whose key holds nothing else: reads the place stored under 'keyPath'; a reading
// error shows the settings message and leaves what could not be read empty.
WindowPlace readWindowPlace(const QString &keyPath);
// Stores 'place' (frame's top-left corner, window's size) under 'keyPath', created when missing.
void writeWindowPlace(const QString &keyPath, const QRect &place);

// Where a window goes so that its whole frame ('frame': the frame's corner and size, title bar
// and borders included) lies inside 'available', the free part of the screen holding it (the
// desktop's panels left out): moved in as little as it takes, its size cut to the area when it
// is larger. 'margins' are the frame's borders around the window; the result is the window's
// own rectangle (inside the borders) at its frame's new corner, ready for move() and resize().
QRect frameInside(const QRect &frame, const QMargins &margins, const QRect &available);
