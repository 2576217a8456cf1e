#pragma once

#include <QString>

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

// Fills data from the strings of the file's first translation only. Raises SystemError when
// the file has no readable version data or no translation.
void GetEXEVersionData(const QString& path, TEXEVersionData& data);

// "major.minor" of the file's version; "65535.65535" when it has no readable version data.
QString ReadVersionText(const QString& path);
