/*
 * Turns a VersionResource into a compact little-endian binary form and back, and reads that form
 * from an ELF section of a program file. The layout is the magic, the two version words and a
 * counted list of translations, then counted string tables. Each text is written as a 16-bit byte
 * length followed by UTF-8. decode accepts bytes only when the magic matches, every read succeeds
 * and nothing is left over.
 */
#include "VersionResource.h"

#include "ElfSection.h"
#include "Error.h"

#include <QDataStream>
#include <QIODevice>
#include <cerrno>

namespace {
constexpr quint32 Magic = 0x31525654; // "TVR1"

void writeText(QDataStream& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length takes 16 bits, so the form holds texts of up to 65535 UTF-8 bytes.
    out << quint16(utf8.size());
    out.writeRawData(utf8.constData(), int(utf8.size()));
}

QString readText(QDataStream& in)
{
    quint16 size = 0;
    in >> size;
    // The size is checked against what is left before anything is allocated for it.
    if (size > in.device()->bytesAvailable()) {
        // Marking the stream past its end stops every loop in decode and makes it return nullopt.
        in.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    QByteArray utf8(size, Qt::Uninitialized);
    in.readRawData(utf8.data(), size);
    return QString::fromUtf8(utf8);
}
} // namespace

QByteArray VersionResource::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << Magic << fileVersionMS << fileVersionLS << quint16(translations.size());
    for (const Translation& t : translations)
        out << t.language << t.codePage;
    out << quint16(stringTables.size());
    for (const StringTable& table : stringTables) {
        writeText(out, table.key);
        out << quint16(table.strings.size());
        for (const auto& [name, value] : table.strings) {
            writeText(out, name);
            writeText(out, value);
        }
    }
    return bytes;
}

std::optional<VersionResource> VersionResource::decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    VersionResource resource;
    quint32 magic = 0;
    quint16 translationCount = 0;
    in >> magic >> resource.fileVersionMS >> resource.fileVersionLS >> translationCount;
    // Input too short for the header leaves magic at 0, which fails this check.
    if (magic != Magic)
        return std::nullopt;
    // Each loop also stops once the stream fails, so a large count in a short input ends when the
    // data does.
    for (quint16 i = 0; i < translationCount && in.status() == QDataStream::Ok; ++i) {
        Translation t;
        in >> t.language >> t.codePage;
        resource.translations.append(t);
    }
    quint16 tableCount = 0;
    in >> tableCount;
    for (quint16 i = 0; i < tableCount && in.status() == QDataStream::Ok; ++i) {
        StringTable table;
        table.key = readText(in);
        quint16 stringCount = 0;
        in >> stringCount;
        for (quint16 j = 0; j < stringCount && in.status() == QDataStream::Ok; ++j) {
            // The name is read before its value, in the order encode writes them.
            QString name = readText(in);
            table.strings.append({name, readText(in)});
        }
        resource.stringTables.append(table);
    }
    // Bytes left after the last table make the whole input rejected.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return resource;
}

std::optional<QString> VersionResource::queryString(const QString& key, const QString& name) const
{
    // The first table with a matching key and, within it, the first string with a matching name
    // win; later duplicates are never returned.
    for (const StringTable& table : stringTables) {
        if (table.key != key)
            continue;
        for (const auto& [n, value] : table.strings) {
            if (n == name)
                return value;
        }
    }
    return std::nullopt;
}

VersionResource ReadVersionResource(const QString& path)
{
    const auto resource = VersionResource::decode(ReadElfSection(path, VersionSectionName));
    // Section bytes that do not decode are reported as EBADMSG.
    if (!resource)
        throw SystemError(EBADMSG);
    return *resource;
}
