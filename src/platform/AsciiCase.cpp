/*
 * Compares two UTF-16 views unit by unit, folding only A to Z to lowercase; views of different
 * lengths are never equal.
 */
#include "AsciiCase.h"

#include <algorithm>

namespace {
char16_t asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}
} // namespace

bool EqualIgnoringAsciiCase(QStringView a, QStringView b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](QChar x, QChar y) { return asciiLower(x) == asciiLower(y); });
}
