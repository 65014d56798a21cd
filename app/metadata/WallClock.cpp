/*
 * Builds a date from wall fields and reads them back, falling to a fixed offset where local time
 * has none.
 */
#include "metadata/WallClock.h"

QDateTime wallClockDate(const QDate& day, const QTime& time)
{
    const QDateTime local(day, time, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    // The offset is read a day earlier, ahead of the clock change.
    const int offsetBefore = QDateTime(day, time, Qt::UTC).addDays(-1).toLocalTime().offsetFromUtc();
    return QDateTime(day, time, Qt::OffsetFromUTC, offsetBefore);
}

QDateTime wallClockOf(const QDateTime& date)
{
    return date.timeSpec() == Qt::OffsetFromUTC ? date : date.toLocalTime();
}
