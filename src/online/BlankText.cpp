/*
 * Trims a text by scanning inward from each end to the first code unit above U+0020.
 */
#include "BlankText.h"

#include <algorithm>

namespace {
bool isBlankOrControl(QChar c)
{
    return c <= QChar(0x20);
}
} // namespace

QString TrimmedOfBlanks(const QString& text)
{
    const auto first = std::find_if_not(text.cbegin(), text.cend(), isBlankOrControl);
    const auto last = std::find_if_not(text.crbegin(), text.crend(), isBlankOrControl).base();
    // An all-blank or empty text leaves first at or past last, giving an empty string.
    if (first >= last)
        return QString();
    return QString(first, last - first);
}
