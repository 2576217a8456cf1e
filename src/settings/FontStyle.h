#pragma once

#include <QFont>

// The uptime text's style as the settings file numbers it: 1 bold, 2 underline, 4 italic.
// Strike-out is shown but never stored.
int EncodeFontStyle(const QFont& font);
// Sets bold, underline and italic of font from a stored number, and clears strike-out.
void DecodeFontStyle(int style, QFont& font);
