#include "versioninfo.h"

#include "Error.h"
#include "VersionResource.h"

#include <cerrno>

void GetEXEVersionData(const QString& path, TEXEVersionData& data)
{
    const VersionResource resource = ReadVersionResource(path);
    if (resource.translations.isEmpty())
        throw SystemError(ENODATA);

    const VersionResource::Translation first = resource.translations.first();
    const QString key = QStringLiteral("%1%2")
                            .arg(first.language, 4, 16, QLatin1Char('0'))
                            .arg(first.codePage, 4, 16, QLatin1Char('0'))
                            .toUpper();

    const std::pair<const char*, QString*> fields[] = {
        {"CompanyName", &data.CompanyName},           {"FileDescription", &data.FileDescription},
        {"FileVersion", &data.FileVersion},           {"InternalName", &data.InternalName},
        {"LegalCopyright", &data.LegalCopyright},     {"LegalTrademarks", &data.LegalTrademarks},
        {"OriginalFileName", &data.OriginalFileName}, {"ProductName", &data.ProductName},
        {"ProductVersion", &data.ProductVersion},     {"Comments", &data.Comments},
        {"PrivateBuild", &data.PrivateBuild},         {"SpecialBuild", &data.SpecialBuild},
    };
    for (const auto& [name, field] : fields) {
        if (const auto value = resource.queryString(key, QString::fromLatin1(name)))
            *field = value->section(QChar(0), 0, 0);
    }
}

QString ReadVersionText(const QString& path)
{
    quint32 version = 0xFFFFFFFF;
    try {
        version = ReadVersionResource(path).fileVersionMS;
    } catch (const SystemError&) {
    }
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF);
}
