/*
 * Splits a millisecond tick count into whole days and the hours, minutes and seconds within the
 * last day, then fills them into a worded or digits-only pattern.
 */
#include "UptimeFormat.h"

QString FormatUptime(quint64 tickCount, bool digitsOnly)
{
    constexpr quint64 msPerDay = 86'400'000;
    const quint64 days = tickCount / msPerDay;
    // For example, 90,061,000 ms gives 1 day, with 3,661,000 left into the day, which makes 1
    // hour, 1 minute and 1 second.
    const quint64 intoDay = tickCount % msPerDay;
    const quint64 hours = intoDay / 3'600'000;
    const quint64 minutes = intoDay / 60'000 % 60;
    const quint64 seconds = intoDay % 60'000 / 1000;
    const QString format = digitsOnly ? QStringLiteral("%1 : %2 : %3 : %4")
                                      : QStringLiteral("%1 days %2 hours %3 minutes %4 seconds");
    return format.arg(days).arg(hours).arg(minutes).arg(seconds);
}
