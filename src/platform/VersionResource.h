#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The version data a program file carries in its ELF section ".version_info": the fixed file
// version, a translation table of (language, code page) pairs and string tables named by the
// eight hex digits of a translation, each holding name/value strings.
struct VersionResource
{
    struct Translation
    {
        quint16 language = 0;
        quint16 codePage = 0;
    };
    struct StringTable
    {
        QString key;
        QList<std::pair<QString, QString>> strings;
    };

    quint32 fileVersionMS = 0; // major << 16 | minor
    quint32 fileVersionLS = 0; // build << 16 | revision
    QList<Translation> translations;
    QList<StringTable> stringTables;

    QByteArray encode() const;
    // Nullopt when the bytes are not a complete resource.
    static std::optional<VersionResource> decode(const QByteArray& bytes);

    // The string at "\StringFileInfo\<key>\<name>", matched exactly.
    std::optional<QString> queryString(const QString& key, const QString& name) const;
};

inline constexpr char VersionSectionName[] = ".version_info";

// Reads the version data of the file at path; raises SystemError when the file cannot be read,
// is no ELF file, has no version section or a broken one.
VersionResource ReadVersionResource(const QString& path);
