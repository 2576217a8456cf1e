#include "IniFile.h"

#include "AsciiCase.h"
#include "IntegerText.h"
#include "LineBreaks.h"
#include "ReadWholeFile.h"
#include "RewriteFile.h"

#include <QFileInfo>
#include <QList>
#include <optional>

namespace {

struct IniLine
{
    QByteArray bytes; // as read; written back untouched unless the program changes the line
    QString text;     // what sections and keys are matched on
};

// A line of valid UTF-8 is read as UTF-8; any other line is read as Latin-1, one character per
// byte, so that a file from a legacy 8-bit code page still finds its keys and reads whole.
IniLine lineFromBytes(const QByteArray& bytes)
{
    return {bytes, bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes)};
}

IniLine lineFromText(const QString& text)
{
    return {text.toUtf8(), text};
}

QList<IniLine> parseLines(const QByteArray& bytes)
{
    QList<IniLine> lines;
    for (const QByteArray& line : SplitAtLineBreaks(bytes, CodeUnit::Byte))
        lines.append(lineFromBytes(line));
    return lines;
}

QByteArray joinLines(const QList<IniLine>& lines)
{
    QByteArray bytes;
    for (const IniLine& line : lines)
        bytes += line.bytes + "\r\n";
    return bytes;
}

// For reads only: a file that cannot be read holds no keys.
QList<IniLine> readLines(const QString& path)
{
    QString error;
    return parseLines(ReadWholeFile(path, &error).value_or(QByteArray()));
}

std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return std::nullopt;
}

// Key of a "key=value" line; nullopt for comments, blanks and lines without "=".
std::optional<QString> keyName(const QString& line)
{
    if (line.trimmed().startsWith(QLatin1Char(';')))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

// Index of the line holding section/key, or nullopt.
std::optional<qsizetype> findKey(const QList<IniLine>& lines, const QString& section,
                                 const QString& key)
{
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            inSection = EqualIgnoringAsciiCase(*name, section);
        } else if (inSection) {
            const auto k = keyName(lines[i].text);
            if (k && EqualIgnoringAsciiCase(*k, key))
                return i;
        }
    }
    return std::nullopt;
}

void setKey(QList<IniLine>& lines, const QString& section, const QString& key, const QString& value)
{
    if (const auto at = findKey(lines, section, key)) {
        const QString& old = lines[*at].text;
        lines[*at] = lineFromText(old.left(old.indexOf(QLatin1Char('='))).trimmed() +
                                  QLatin1Char('=') + value);
        return;
    }
    // Append at the end of the section, or start the section at the end of the file.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i].text))
            inSection = EqualIgnoringAsciiCase(*name, section);
        if (inSection && !lines[i].text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (insertAt < 0) {
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(IniLine());
        lines.append(lineFromText(QLatin1Char('[') + section + QLatin1Char(']')));
        insertAt = lines.size();
    }
    lines.insert(insertAt, lineFromText(key + QLatin1Char('=') + value));
}

QString valueOf(const QList<IniLine>& lines, const QString& section, const QString& key,
                const QString& def)
{
    const auto at = findKey(lines, section, key);
    if (!at)
        return def;
    const QString& line = lines[*at].text;
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

QString withoutLineBreaks(QString value)
{
    return value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return valueOf(readLines(m_path), section, key, def);
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 def) const
{
    return ParseIntegerText(ReadString(section, key, QString())).value_or(def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Change([&](const KeyReader&, const KeyWriter& write) { write(section, key, value); });
}

void TIniFile::Change(const std::function<void(const KeyReader&, const KeyWriter&)>& change)
{
    // A file marked read-only is refused, even for root: a rename over it would succeed.
    const QFileInfo info(m_path);
    QString error;
    if ((info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) ||
        !RewriteFile(
            m_path,
            [&](const QByteArray& bytes) {
                QList<IniLine> lines = parseLines(bytes);
                change([&](const QString& section, const QString& key,
                           const QString& def) { return valueOf(lines, section, key, def); },
                       [&](const QString& section, const QString& key, const QString& value) {
                           setKey(lines, section, key, withoutLineBreaks(value));
                       });
                return joinLines(lines);
            },
            FileSync::CacheOnly, &error))
        throw IniFileError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}
