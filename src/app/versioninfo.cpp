/*
 * Reads a program file's version strings and version number from an already parsed resource. The
 * string lookups use one key built from the first translation, and the number is split into its
 * two 16-bit halves.
 */
#include "versioninfo.h"

#include "Error.h"

#include <cerrno>

void GetEXEVersionData(const VersionResource& resource, TEXEVersionData& data)
{
    // A resource with no translation has no key to look strings up under, so it raises rather than
    // leave every field empty.
    if (resource.translations.isEmpty())
        throw SystemError(ENODATA);

    const VersionResource::Translation first = resource.translations.first();
    // Each part is four upper-case hexadecimal digits, zero-padded: language 0x1A with code page
    // 0x3F gives the key "001A003F".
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
        // A string the table lacks leaves its field as it was; a found one is cut at its first
        // NUL, so "ab\0cd" stores "ab".
        if (const auto value = resource.queryString(key, QString::fromLatin1(name)))
            *field = value->section(QChar(0), 0, 0);
    }
}

QString VersionText(const std::optional<VersionResource>& resource)
{
    const quint32 version = resource ? resource->fileVersionMS : 0xFFFFFFFF;
    // The high half is the major part and the low half the minor, so 0x00020005 gives "2.5".
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF);
}
