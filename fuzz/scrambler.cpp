// UnscrambleValue on any stored text, and the scramble of any text: a text scrambled comes
// back unchanged, and stored text that unscrambles to valid UTF-8 is what that text scrambles
// to.
#include "Scrambler.h"
#include "FuzzSupport.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {
bool isHex(QStringView text)
{
    for (const QChar c : text) {
        if (!u"0123456789ABCDEFabcdef"_s.contains(c))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = FuzzText(FuzzBytes(data, size));

    // What UTF-8 can carry: a lone surrogate is stored as U+FFFD; a leading byte-order mark is
    // text like any other.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    const QString storable = utf8(text.toUtf8());
    const QString scrambled = ScrambleValue(text);
    FuzzExpect(scrambled.size() == 2 * text.toUtf8().size() && isHex(scrambled) &&
                   scrambled == scrambled.toUpper(),
               "a scrambled text is upper-case hex, two digits a byte");
    FuzzExpect(UnscrambleValue(scrambled) == storable, "a scrambled text comes back");

    const QString plain = UnscrambleValue(text);
    const QStringView pairs = QStringView(text).first(text.size() & ~qsizetype(1));
    if (!isHex(pairs))
        FuzzExpect(plain.isEmpty(), "a pair that is not hex gives an empty text");
    else if (!plain.contains(QChar::ReplacementCharacter))
        FuzzExpect(ScrambleValue(plain) == pairs.toString().toUpper(),
                   "stored text is what its plain text scrambles to");
    return 0;
}
