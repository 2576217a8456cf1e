/*
 * Converts colours between settings text, the numeric TColor form and QColor. One table serves
 * both text directions: ColorToText searches it by value and falls back to hex, and TextToColor
 * searches it by name, ignoring ASCII case, and falls back to integer text. ToQColor resolves
 * system colours through systemRole against the current application palette, so they follow the
 * desktop theme. FromQColor always yields a plain colour.
 */
#include "ColorText.h"

#include "AsciiCase.h"
#include "IntegerText.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

struct NamedColor
{
    const char16_t* name;
    TColor value;
};

// For example, system(5) is 0xFF000005, clWindow.
constexpr TColor system(quint32 index)
{
    return 0xFF000000u + index;
}

// It holds 20 plain colours, the system indices 0 to 24 and 26 to 30, and the two specials. Index
// 25 has no name, so ColorToText writes it as "$FF000019".
constexpr std::array<NamedColor, 52> namedColors{{
    {u"clBlack", 0x000000},
    {u"clMaroon", 0x000080},
    {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},
    {u"clNavy", 0x800000},
    {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},
    {u"clGray", 0x808080},
    {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},
    {u"clLime", 0x00FF00},
    {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},
    {u"clFuchsia", 0xFF00FF},
    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},
    {u"clMoneyGreen", 0xC0DCC0},
    {u"clSkyBlue", 0xF0CAA6},
    {u"clCream", 0xF0FBFF},
    {u"clMedGray", 0xA4A0A0},
    {u"clScrollBar", system(0)},
    {u"clBackground", system(1)},
    {u"clActiveCaption", system(2)},
    {u"clInactiveCaption", system(3)},
    {u"clMenu", system(4)},
    {u"clWindow", system(5)},
    {u"clWindowFrame", system(6)},
    {u"clMenuText", system(7)},
    {u"clWindowText", system(8)},
    {u"clCaptionText", system(9)},
    {u"clActiveBorder", system(10)},
    {u"clInactiveBorder", system(11)},
    {u"clAppWorkSpace", system(12)},
    {u"clHighlight", system(13)},
    {u"clHighlightText", system(14)},
    {u"clBtnFace", system(15)},
    {u"clBtnShadow", system(16)},
    {u"clGrayText", system(17)},
    {u"clBtnText", system(18)},
    {u"clInactiveCaptionText", system(19)},
    {u"clBtnHighlight", system(20)},
    {u"cl3DDkShadow", system(21)},
    {u"cl3DLight", system(22)},
    {u"clInfoText", system(23)},
    {u"clInfoBk", system(24)},
    {u"clHotLight", system(26)},
    {u"clGradientActiveCaption", system(27)},
    {u"clGradientInactiveCaption", system(28)},
    {u"clMenuHighlight", system(29)},
    {u"clMenuBar", system(30)},
    {u"clNone", clNone},
    {u"clDefault", clDefault},
}};

// The palette entry that stands in for each system colour index on this desktop.
QPalette::ColorRole systemRole(quint32 index)
{
    // Indices without a case of their own fall to Button: 0 to 3, 6, 10 to 12, 15, 25, 27, 28 and
    // anything larger.
    switch (index) {
    case 5:  // clWindow
    case 4:  // clMenu
    case 30: // clMenuBar
        return QPalette::Window;
    case 7:  // clMenuText
    case 8:  // clWindowText
    case 9:  // clCaptionText
    case 19: // clInactiveCaptionText
        return QPalette::WindowText;
    case 13: // clHighlight
    case 29: // clMenuHighlight
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 16:
        return QPalette::Dark;
    case 17:
        return QPalette::PlaceholderText;
    case 18:
        return QPalette::ButtonText;
    case 20:
        return QPalette::Light;
    case 21:
        return QPalette::Shadow;
    case 22:
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26:
        return QPalette::Link;
    default:
        return QPalette::Button;
    }
}

} // namespace

QString ColorToText(TColor color)
{
    // A linear search in which the first equal value wins; all values in the table differ.
    for (const NamedColor& named : namedColors) {
        if (named.value == color)
            return QStringView(named.name).toString();
    }
    // An unnamed value such as 0x00ABCDEF is padded to eight hex digits, giving "$00ABCDEF".
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

TColor TextToColor(const QString& text)
{
    // Names are tried before numbers, so "CLRED" yields 0x0000FF.
    for (const NamedColor& named : namedColors) {
        if (EqualIgnoringAsciiCase(text, named.name))
            return named.value;
    }
    // The int is converted to unsigned, so negative text wraps: -1 becomes 0xFFFFFFFF, which
    // ToQColor reads as a system index and draws with Button.
    return TColor(IntegerTextToInt(text));
}

QColor ToQColor(TColor color)
{
    // The specials are tested first, because masking would otherwise read clNone as the plain
    // colour 0xFFFFFF.
    if (color == clNone)
        return Qt::transparent;
    if (color == clDefault)
        return QGuiApplication::palette().color(QPalette::Window);
    // A top byte of 0xFF marks a system colour, and the low 24 bits are its index.
    if ((color & 0xFF000000u) == 0xFF000000u)
        return QGuiApplication::palette().color(systemRole(color & 0x00FFFFFFu));
    // The stored layout is BBGGRR, so 0x0000FF is red 255; any other top byte is ignored.
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    // Alpha is dropped, so the result is always a plain colour with a top byte of 0.
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}
