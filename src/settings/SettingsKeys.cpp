/*
 * Thin wrappers over TIniFile's Settings section: integer keys pass their own default, and text
 * keys pass an empty one.
 */
#include "SettingsKeys.h"

#include "IniFile.h"

namespace Settings {

qint32 Read(const TIniFile& ini, const IntegerKey& key)
{
    return ini.ReadInteger(Section, key.name, key.defaultValue);
}

void Write(TIniFile& ini, const IntegerKey& key, qint32 value)
{
    ini.WriteInteger(Section, key.name, value);
}

QString Read(const TIniFile& ini, const QString& key)
{
    return ini.ReadString(Section, key, QString());
}

void Write(TIniFile& ini, const QString& key, const QString& value)
{
    ini.WriteString(Section, key, value);
}

bool IsOn(const TIniFile& ini, const IntegerKey& key)
{
    const qint32 value = Read(ini, key);
    // With a stored 2, ShowNotifications reads off (ExactlyOne) while DigitsOnly reads on.
    return key.onWhen == OnWhen::ExactlyOne ? value == 1 : value > 0;
}

} // namespace Settings
