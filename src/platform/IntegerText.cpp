/*
 * Parses stored integer text by hand. Blanks, then the sign, then a hexadecimal prefix are
 * consumed in that order. Every remaining character must then be a digit of the base, and the
 * magnitude is checked against the limit after each digit. IntegerTextToInt is the raising form of
 * the same parse.
 */
#include "IntegerText.h"

#include "Error.h"

namespace {
int digitValue(QChar c, int base)
{
    int value = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        value = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        value = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        value = c.unicode() - 'A' + 10;
    // A character outside 0-9, a-f and A-F keeps -1. A hex letter in base 10 is 10 or more, so it
    // fails too.
    return value < base ? value : -1;
}
} // namespace

std::optional<qint32> ParseIntegerText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');

    int base = 10;
    const QStringView rest = text.mid(i);
    if (rest.startsWith(QLatin1Char('$')) ||
        rest.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        i += 1;
    } else if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is no integer.
    if (i == text.size())
        return std::nullopt;

    // Decimal must fit a signed 32-bit number; hexadecimal any 32-bit pattern.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    const quint32 pattern = quint32(magnitude);
    // The negation is done in unsigned arithmetic. "-2147483648" gives pattern 0x80000000, and 0
    // minus that is 0x80000000 again, which reads as the minimum qint32.
    return qint32(negative ? 0u - pattern : pattern);
}

qint32 IntegerTextToInt(const QString& text)
{
    if (const auto value = ParseIntegerText(text))
        return *value;
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
