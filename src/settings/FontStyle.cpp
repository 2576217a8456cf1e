#include "FontStyle.h"

int EncodeFontStyle(const QFont& font)
{
    return (font.bold() ? 1 : 0) + (font.underline() ? 2 : 0) + (font.italic() ? 4 : 0);
}

void DecodeFontStyle(int style, QFont& font)
{
    // Not a bit test: numbers never written (8 and up, negatives) keep their historic reading.
    font.setBold(style & 1);
    font.setUnderline(style == 2 || style == 3 || style == 6 || style == 7);
    font.setItalic(style > 3);
    font.setStrikeOut(false);
}
