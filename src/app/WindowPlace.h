#pragma once
// The place and size of a tool window, kept as "Top", "Left", "Width" and "Height" in the
// window's own key of the settings. GUI thread only.
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

struct WindowPlace
{
    std::optional<int> top, left, width, height;   // each empty when not stored
};

// Reads the place stored under 'key'; a reading error shows the settings message and leaves
// what could not be read empty.
WindowPlace readWindowPlace(const QString &key);
// Stores the frame's top-left corner and the window's size under 'key' (created when missing).
void writeWindowPlace(const QString &key, const QPoint &topLeft, const QSize &size);
