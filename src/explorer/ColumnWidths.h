#pragma once
// The widths the user gives the four columns of the file list (name, size, type,
// modification), kept in the key "VELcolonnes" as "Col0" to "Col3". The window remembers
// them as 16-bit numbers: a stored width above 65535 keeps its low 16 bits.
// GUI-free; the window reads the columns and gives them the widths.
#include <QtGlobal>

#include <array>

namespace ColumnWidths {

constexpr int kColumns = 4;
using Remembered = std::array<quint16, kColumns>;
using Current = std::array<int, kColumns>;

// A column counts as changed when it moved more than this many pixels away from the
// remembered width: a nudge of the mouse saves nothing.
constexpr double kTolerance = 5.0;

// The stored widths above 0 go into 'remembered'; the others leave it as it is. A failure
// shows the settings message.
void load(Remembered &remembered);

// The widths to give the columns: each stored width (read into 'remembered'), and for a
// column without one its current width, which is then stored and remembered. A failure
// shows the settings message; the columns not reached keep their current width.
Current apply(const Current &current, Remembered &remembered);

// Whether a column moved more than kTolerance pixels from its remembered width.
bool changed(const Current &current, const Remembered &remembered);

// Stores and remembers every width above 0 and below 65535. Quiet on a failure (the user did
// not ask for it): returns false and the columns keep their widths.
bool store(const Current &current, Remembered &remembered);

} // namespace ColumnWidths
