/*
 * Dates one item: the path is examined first, then a folder takes the moment as both access and
 * modification time at full precision. Anything else takes it as modification time only, after
 * twoSecondTime has stepped it and checked its year. Each failure becomes a DateResult whose
 * reason is the system text for errno.
 */
#include "FileDates.h"

#include "FileAt.h"

#include <cerrno>

using namespace rv::platform;

std::optional<QDateTime> twoSecondTime(const QDateTime &when)
{
    const int year = when.date().year();
    if (!when.isValid() || year < 1980 || year > 2107)
        return std::nullopt;
    const QTime time = when.time();
    // Building the time from hour, minute and second drops the milliseconds, so 10:15:37.900
    // becomes 10:15:36.
    return QDateTime(when.date(), QTime(time.hour(), time.minute(), time.second() & ~1), when.timeSpec());
}

namespace {

FileTime fileTime(const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // Rounds toward negative infinity so the nanosecond part is never negative: -1500 ms gives -2
    // s and 500000000 ns.
    const qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    return {seconds, long(ms - seconds * 1000) * 1000000L};
}

DateResult refusal(DateOutcome outcome, int error)
{
    return {outcome, errorText(error)};
}

} // namespace

DateResult applyItemDate(const QByteArray &path, const QDateTime &when)
{
    NodeStat st;
    if (!statPath(path, st))
        return errno == ENOENT || errno == ENOTDIR ? DateResult{DateOutcome::Missing, {}}
                                                   : refusal(DateOutcome::FileRefused, errno);
    if (st.isFolder()) {
        if (!setFolderTimesAt(kWorkingFolder, path.constData(), fileTime(when)))
            return refusal(DateOutcome::FolderRefused, errno);
        return {};
    }
    const std::optional<QDateTime> stepped = twoSecondTime(when);
    if (!stepped)
        return {DateOutcome::FileRefused, QStringLiteral("un fichier ne prend que les dates de 1980 à 2107")};
    if (!setModificationTimeAt(kWorkingFolder, path.constData(), fileTime(*stepped)))
        return refusal(DateOutcome::FileRefused, errno);
    return {};
}
