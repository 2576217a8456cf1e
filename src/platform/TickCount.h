#pragma once

#include <QtGlobal>
#include <functional>

// Milliseconds since the system started, time spent asleep included. 64 bits wide, so an
// uptime past 49.7 days keeps counting instead of wrapping to zero.
quint64 ReadTickCount();

// Where the uptime display takes its tick count from; tests hand in a fixed clock.
using TickSource = std::function<quint64()>;
