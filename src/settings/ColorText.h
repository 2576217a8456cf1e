#pragma once

#include <QColor>
#include <QString>

// A colour as the settings file stores it: 0x00BBGGRR for a plain colour, 0xFF000000 plus the
// index for a system colour, and the two specials clNone and clDefault.
using TColor = quint32;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWindowText = 0xFF000008;

// The colour's name when it has one, else "$" and eight upper-case hex digits.
QString ColorToText(TColor color);
// A colour name in any letter case, else integer text; raises ConvertError for anything else.
TColor TextToColor(const QString& text);

// What a colour looks like on this desktop: system colours come from the application palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
