/*
 * Converts between local date-times and time stamps counted from 2001, going through milliseconds
 * since 1970.
 */
#include "foundation/dates/app_calendar.h"

#include <cmath>

QLocale AppLocale() {
    return QLocale();
}

QDateTime AppCalendarDateTime(const QDateTime& moment) {
    return moment.toLocalTime();
}

QDateTime DateTimeForTimeStamp(double timeStamp) {
    // Whole seconds count down to the earlier second, also before 2001.
    const auto milliseconds = static_cast<qint64>(std::floor(timeStamp * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds + kReferenceDateOffset * 1000, Qt::LocalTime);
}

double TimeStampForDateTime(const QDateTime& moment) {
    // This 0 is also the stamp of the reference date itself, so callers cannot tell the two apart.
    if (!moment.isValid()) {
        return 0.0;
    }
    return static_cast<double>(moment.toMSecsSinceEpoch() - kReferenceDateOffset * 1000) / 1000.0;
}
