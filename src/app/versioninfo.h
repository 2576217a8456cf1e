#pragma once

#include "VersionResource.h"

#include <QString>
#include <optional>

// The twelve strings of a program file's version data; a string the file lacks stays empty.
struct TEXEVersionData
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Fills data from the strings of the resource's first translation only. Raises SystemError
// (ENODATA) when it has no translation. The resource comes from ReadVersionResource, which
// raises for a file without readable version data.
void GetEXEVersionData(const VersionResource& resource, TEXEVersionData& data);

// "major.minor" of the resource's file version. Without readable version data (nullopt) the
// version has every bit set: "65535.65535".
QString VersionText(const std::optional<VersionResource>& resource);
