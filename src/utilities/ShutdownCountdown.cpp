/*
 * Turns a remaining time into the countdown's text and its bar position, with no widgets involved.
 */
#include "ShutdownCountdown.h"

namespace shutdown {

Remaining splitRemaining(qint64 milliseconds)
{
    qint64 seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    Remaining r;
    // Example: 90061500 ms gives 90061 s, that is 1 day with 3661 s left, so 1 hour, 1 minute and
    // 1 second.
    r.days = seconds / 86400;
    seconds %= 86400;
    r.hours = int(seconds / 3600);
    r.minutes = int(seconds % 3600 / 60);
    r.seconds = int(seconds % 60);
    return r;
}

QString remainingText(const Remaining &r, const QStringList &words)
{
    QString text;
    const auto part = [&](qint64 value, int unit) {
        const QString word = words.value(unit);
        text += QString::number(value) + QLatin1Char(' ') + word + (value > 1 ? QStringLiteral("s ") : QStringLiteral(" "));
    };
    if (r.days != 0)
        part(r.days, 0);
    if (r.hours != 0)
        part(r.hours, 1);
    if (r.minutes != 0)
        part(r.minutes, 2);
    part(r.seconds, 3);
    return text;
}

int barPosition(qint64 remaining, qint64 total)
{
    if (remaining >= total || total <= 0 || remaining <= 0)
        return 0;
    const qint64 scaled = remaining * 100;
    qint64 q = scaled / total;
    const qint64 r = scaled % total;
    // Rounding half to even: 1 of 8 gives 12.5 and stays 12, while 3 of 8 gives 37.5 and becomes
    // 38.
    if (2 * r > total || (2 * r == total && q % 2 != 0))
        ++q;
    return int(q);
}

} // namespace shutdown
