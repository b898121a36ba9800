#pragma once
// The shutdown countdown's texts and bar, GUI-free.
#include <QString>
#include <QStringList>

namespace shutdown {

// The remaining time split into whole days, hours (0–23), minutes and seconds.
struct Remaining
{
    qint64 days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
// 'milliseconds' (negative counts as 0) split, rounded down to the second.
Remaining splitRemaining(qint64 milliseconds);

// "1 jour 2 heures 5 secondes ": days, hours and minutes only when not 0, seconds always;
// each part is the number, a blank, the unit word ('words': day, hour, minute, second,
// singular) with an "s" when the number is above 1, and a blank.
QString remainingText(const Remaining &remaining, const QStringList &words);

// The bar's position for 'remaining' of 'total' seconds: remaining × 100 / total rounded to
// the nearest whole number, halves to even, while remaining is below total; 0 otherwise (and
// for a total of 0 or a negative remainder).
int barPosition(qint64 remaining, qint64 total);

} // namespace shutdown
