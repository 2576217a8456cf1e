/*
 * Two start-up passes that copy settings.ini onto the uptime window, reading every key through
 * Settings so the defaults match the dialog's. The placement pass must run before the first show
 * and the look pass after it. The look pass changes Label1's font one property at a time, so the
 * properties stack.
 */
#include "ApplySettings.h"

#include "FontStyle.h"
#include "IntegerText.h"
#include "SettingsKeys.h"
#include "StartupGeometry.h"
#include "UptimeFlags.h"
#include "timeleft.h"

void ApplyStoredPlacement(TForm2& form, const TIniFile& settingsIni)
{
    // Only ever sets the flag: a stored 0 leaves DigitsOnlyMode as it already was.
    if (Settings::IsOn(settingsIni, Settings::DigitsOnly))
        DigitsOnlyMode = true;
    const StoredGeometry stored = ReadStoredGeometry(settingsIni);
    // The default 0, or any negative number, leaves the window's alpha untouched; a stored 204 is
    // passed on unchanged.
    if (const qint32 transparency = Settings::Read(settingsIni, Settings::Transparency);
        transparency > 0)
        form.SetAlphaBlendValue(transparency);
    form.PlaceAtStartup(stored);
}

void ApplyStoredLook(TForm2& form, const TIniFile& settingsIni)
{
    if (const QString text = Settings::Read(settingsIni, Settings::Textcolor); !text.isEmpty())
        form.SetTextColor(TextToColor(text));
    if (const QString text = Settings::Read(settingsIni, Settings::BackgroundColor);
        !text.isEmpty())
        form.SetBackgroundColor(TextToColor(text));

    // Copies the label's current font, edits one property and sets it back, so a stored face
    // followed by size 12 gives that face at 12 points.
    auto changeFont = [&form](auto change) {
        QFont font = form.Label1->font();
        change(font);
        form.Label1->setFont(font);
    };
    if (const QString name = Settings::Read(settingsIni, Settings::Fontname); !name.isEmpty())
        changeFont([&](QFont& font) { font.setFamily(name); });
    if (const QString size = Settings::Read(settingsIni, Settings::Fontsize); !size.isEmpty()) {
        // Converted before the font is touched, so malformed size text raises with the face
        // already applied and the size not.
        const int points = IntegerTextToInt(size);
        changeFont([&](QFont& font) { font.setPointSize(points); });
    }
    if (const QString style = Settings::Read(settingsIni, Settings::Fontstyle); !style.isEmpty()) {
        const int number = IntegerTextToInt(style);
        changeFont([&](QFont& font) { DecodeFontStyle(number, font); });
    }
}
