#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: the abort makes libFuzzer keep the input.
inline void FuzzExpect(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "Invariant broken: %s\n", what);
    std::abort();
}

inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Text as it reaches a parser: UTF-8, or after the UTF-16 LE mark FF FE any code units at all,
// lone surrogates included, as a reply in a declared UTF-16 charset can hold.
inline QString FuzzText(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf8(bytes);
    QString text;
    for (qsizetype at = 2; at + 1 < bytes.size(); at += 2)
        text.append(QChar(char16_t(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8)));
    return text;
}

// For parsers that read files: one folder per process, removed when it ends.
inline QString ScratchPath(const QString& name)
{
    static const QTemporaryDir folder;
    FuzzExpect(folder.isValid(), "a temporary folder can be made");
    return folder.filePath(name);
}

// Puts bytes in the file at path as a plain write, apart from the code under test.
inline void WriteScratchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FuzzExpect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(bytes) == bytes.size(),
               "the input file is written");
}
