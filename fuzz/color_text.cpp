// Colour text from the settings file: every colour it reads is written back as text that reads
// as the same colour, in any letter case, and every 32-bit value survives the trip.
#include "ColorText.h"
#include "Error.h"
#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = FuzzText(FuzzBytes(data, size));
    try {
        const TColor color = TextToColor(text);
        const QString written = ColorToText(color);
        FuzzExpect(TextToColor(written) == color, "a colour read is written as the same colour");
        FuzzExpect(TextToColor(written.toLower()) == color &&
                       TextToColor(written.toUpper()) == color,
                   "the written colour reads the same in any letter case");
    } catch (const ConvertError&) {
    }

    if (size >= sizeof(TColor)) {
        TColor value = 0;
        std::memcpy(&value, data, sizeof value);
        FuzzExpect(TextToColor(ColorToText(value)) == value, "every colour value round-trips");
    }
    return 0;
}
