#include "IniFile.h"

#include "IntegerText.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Index of the line holding section/key, or nullopt.
std::optional<qsizetype> findKey(const QStringList& lines, const QString& section,
                                 const QString& key)
{
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            inSection = sameName(*name, section);
        } else if (inSection) {
            const auto k = keyName(lines[i]);
            if (k && sameName(*k, key))
                return i;
        }
    }
    return std::nullopt;
}

} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QStringList lines = readLines(m_path);
    const auto at = findKey(lines, section, key);
    if (!at)
        return def;
    const QString& line = lines[*at];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 def) const
{
    return ParseIntegerText(ReadString(section, key, QString())).value_or(def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    QString flat = value;
    flat.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    QStringList lines = readLines(m_path);
    if (const auto at = findKey(lines, section, key)) {
        const QString& old = lines[*at];
        lines[*at] = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + flat;
    } else {
        // Append at the end of the section, or start the section at the end of the file.
        qsizetype insertAt = -1;
        bool inSection = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (const auto name = sectionName(lines[i]))
                inSection = sameName(*name, section);
            if (inSection && !lines[i].trimmed().isEmpty())
                insertAt = i + 1;
        }
        if (insertAt < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            insertAt = lines.size();
        }
        lines.insert(insertAt, key + QLatin1Char('=') + flat);
    }

    // A file marked read-only is refused, even for root: a rename over it would succeed.
    const QFileInfo info(m_path);
    QString error;
    const QByteArray bytes = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    if ((info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) ||
        !ReplaceFile(m_path, bytes, FileSync::CacheOnly, &error))
        throw IniFileError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}
