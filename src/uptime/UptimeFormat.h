#pragma once

#include <QString>

// Uptime text for a tick count in milliseconds: "D days H hours M minutes S seconds", or
// "D : H : M : S" in digits-only form. Every part truncates; days keep counting past 49.7 days.
QString FormatUptime(quint64 tickCount, bool digitsOnly);
