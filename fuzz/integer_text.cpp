// Integer text as settings and colours store it: whatever it accepts reads back the same in
// its decimal and hexadecimal forms, and nothing may follow the digits.
#include "Error.h"
#include "FuzzSupport.h"
#include "IntegerText.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = FuzzText(FuzzBytes(data, size));
    const std::optional<qint32> value = ParseIntegerText(text);

    bool raised = false;
    try {
        const qint32 converted = IntegerTextToInt(text);
        FuzzExpect(value && converted == *value, "the converter agrees with the parser");
    } catch (const ConvertError&) {
        raised = true;
    }
    FuzzExpect(raised == !value, "the converter raises exactly for what the parser refuses");
    if (!value)
        return 0;

    for (const QChar c : text)
        FuzzExpect(u" \t+-$xX0123456789abcdefABCDEF"_s.contains(c),
                   "accepted text holds only blanks, a sign, a prefix and digits");
    FuzzExpect(ParseIntegerText(QString::number(*value)) == value, "the decimal form reads back");
    FuzzExpect(ParseIntegerText(u"$"_s + QString::number(quint32(*value), 16)) == value,
               "the hexadecimal pattern reads back");
    FuzzExpect(ParseIntegerText(u" \t"_s + text) == value, "leading blanks change nothing");
    FuzzExpect(!ParseIntegerText(text + u"g"_s), "nothing may follow the digits");
    return 0;
}
