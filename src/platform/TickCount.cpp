/*
 * Reads CLOCK_BOOTTIME and folds seconds and nanoseconds into whole milliseconds.
 */
#include "TickCount.h"

#include <ctime>

quint64 ReadTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
}
