#pragma once

#include <QString>

class TIniFile;

// Every key of settings.ini in one place, with the default its readers pass, so start-up,
// the uptime window and the settings dialog cannot drift apart.
namespace Settings {

inline const QString Section = QStringLiteral("Settings");

// How a switch-like key reads as on: above 0, or only at exactly 1.
enum class OnWhen
{
    AboveZero,
    ExactlyOne
};

struct IntegerKey
{
    QString name;
    qint32 defaultValue;
    OnWhen onWhen = OnWhen::AboveZero;
};

inline const IntegerKey DigitsOnly{QStringLiteral("DigitsOnly"), 0};
inline const IntegerKey Left{QStringLiteral("Left"), 0};
inline const IntegerKey Top{QStringLiteral("Top"), 0};
inline const IntegerKey Height{QStringLiteral("Height"), 0};
inline const IntegerKey Width{QStringLiteral("Width"), 0};
inline const IntegerKey Transparency{QStringLiteral("Transparency"), 0};
inline const IntegerKey StartMinimized{QStringLiteral("StartMinimized"), 0};
inline const IntegerKey ShowNotifications{QStringLiteral("ShowNotifications"), 1,
                                          OnWhen::ExactlyOne};

// Text keys read with an empty default; present when not empty.
inline const QString Textcolor = QStringLiteral("Textcolor");
inline const QString BackgroundColor = QStringLiteral("BackgroundColor");
inline const QString Fontname = QStringLiteral("Fontname");
inline const QString Fontsize = QStringLiteral("Fontsize");
inline const QString Fontstyle = QStringLiteral("Fontstyle");

qint32 Read(const TIniFile& ini, const IntegerKey& key);
void Write(TIniFile& ini, const IntegerKey& key, qint32 value);
QString Read(const TIniFile& ini, const QString& key);
void Write(TIniFile& ini, const QString& key, const QString& value);

// Whether a switch-like key is on, by its OnWhen rule.
bool IsOn(const TIniFile& ini, const IntegerKey& key);

} // namespace Settings
