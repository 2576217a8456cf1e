#pragma once

#include <QString>
#include <optional>

// Integer text as stored in settings: optional leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x" or "0x" (any case), and nothing after. The value
// is a signed 32-bit integer; hexadecimal is read as a 32-bit pattern, so "$FFFFFFFF" is -1.
std::optional<qint32> ParseIntegerText(QStringView text);

// As ParseIntegerText, but text that is no integer raises ConvertError.
qint32 IntegerTextToInt(const QString& text);
