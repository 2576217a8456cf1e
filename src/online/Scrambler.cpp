/*
 * Scrambles a text reversibly. Each UTF-8 byte is XORed with the high byte of a 16-bit running
 * state, the state then advances on the scrambled byte, and the bytes are written as upper-case
 * hex. UnscrambleValue reads the hex pairs back, XORs them with the same mask sequence and decodes
 * the result as UTF-8.
 */
#include "Scrambler.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cstdint>

// Keeps the build-time constants within the 8 and 16 bits that the state arithmetic works in.
static_assert(TALLOWBY_SCRAMBLE_KEY >= 0 && TALLOWBY_SCRAMBLE_KEY <= 0xFF);
static_assert(TALLOWBY_SCRAMBLE_MULTIPLIER >= 0 && TALLOWBY_SCRAMBLE_MULTIPLIER <= 0xFFFF);
static_assert(TALLOWBY_SCRAMBLE_ADDEND >= 0 && TALLOWBY_SCRAMBLE_ADDEND <= 0xFFFF);

namespace {
class ScrambleState
{
public:
    std::uint8_t mask() const { return std::uint8_t(m_state >> 8); }
    void advance(std::uint8_t scrambled)
    {
        // The unsigned 32-bit arithmetic may wrap, which leaves unchanged the low 16 bits that the
        // cast keeps.
        m_state = std::uint16_t((m_state + scrambled) * TALLOWBY_SCRAMBLE_MULTIPLIER +
                                TALLOWBY_SCRAMBLE_ADDEND);
    }

private:
    std::uint32_t m_state = TALLOWBY_SCRAMBLE_KEY;
};

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - u'0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - u'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - u'a' + 10;
    return -1;
}
} // namespace

QString ScrambleValue(const QString& text)
{
    QByteArray scrambled;
    ScrambleState state;
    for (const char plain : text.toUtf8()) {
        const auto c = std::uint8_t(std::uint8_t(plain) ^ state.mask());
        // Advancing on the scrambled byte, not the plain one, lets UnscrambleValue rebuild every
        // state from the input alone.
        state.advance(c);
        scrambled.append(char(c));
    }
    return QString::fromLatin1(scrambled.toHex()).toUpper();
}

QString UnscrambleValue(const QString& text)
{
    QByteArray plain;
    ScrambleState state;
    // The loop stops at i + 1 < size, which drops an odd last character.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        // One bad pair discards all the text decoded so far.
        if (high < 0 || low < 0)
            return QString();
        const auto c = std::uint8_t(high * 16 + low);
        // XOR comes before advancing, and the advance uses the scrambled byte c, so both
        // directions walk the same states.
        plain.append(char(c ^ state.mask()));
        state.advance(c);
    }
    // fromUtf8() would drop a leading byte-order mark, which is text like any other here. A
    // character cut short at the end is replaced, as fromUtf8() does, not kept for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    return decoder(plain);
}
