#pragma once
// Giving the selected items one date and time. GUI-free: QtCore and the platform layer only;
// may run on any thread.
//
// A file takes the moment as its modification time in the precision of the file times this
// tool has always written: two-second steps (odd seconds go down) and years 1980 to 2107
// only. A folder takes it as its access and modification times to the full precision, its
// content untouched. The creation time of an item cannot be set on this system.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The local moment 'when' in two-second steps (seconds rounded down to an even number,
// milliseconds dropped); nothing when its year lies outside 1980–2107.
std::optional<QDateTime> twoSecondTime(const QDateTime &when);

enum class DateOutcome {
    Done,
    FileRefused,    // the file's time could not be set (read-only, out of range, no right)
    FolderRefused,  // the folder's times could not be set
    Missing,        // no item of that path any more
};

struct DateResult
{
    DateOutcome outcome = DateOutcome::Done;
    QString reason;   // the system's reason for a refusal, empty otherwise
};

// Dates the item at 'path' (native bytes) with the local moment 'when' as described above.
// A link is an item of its own: it takes the file rule, its target is left alone.
DateResult applyItemDate(const QByteArray &path, const QDateTime &when);
