/*
 * Builds the strings that describe the system and the user's locale. The system line joins the
 * distribution's pretty name from os-release with numbers from the kernel release and a word size
 * judged from the machine name. DescribeOS only formats the texts it is given; GetOSDescription
 * feeds it the live ones from the file and uname.
 */
#include "SystemDescription.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace {
QString readOsRelease()
{
    // The first file that opens is read whole; if neither opens, the empty text becomes "Linux" in
    // prettyName.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    return QString();
}

// os-release values follow shell quoting: within double quotes a backslash escapes the next
// character, within single quotes nothing is special.
QString shellValue(QStringView value)
{
    // Only a value wrapped in a matching pair of one quote kind is unquoted; "abc or 'a" stays as
    // written. A trailing lone backslash is kept.
    if (value.size() < 2 || value.front() != value.back() ||
        (value.front() != u'"' && value.front() != u'\''))
        return value.toString();
    const bool escapes = value.front() == u'"';
    value = value.sliced(1, value.size() - 2);
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (escapes && value[i] == u'\\' && i + 1 < value.size())
            ++i;
        text.append(value[i]);
    }
    return text;
}

QString prettyName(const QString& osRelease)
{
    QString name;
    // A later PRETTY_NAME line overrides an earlier one; 12 is the length of "PRETTY_NAME=".
    for (QStringView line : QStringView(osRelease).split(u'\n')) {
        if (line.startsWith(u"PRETTY_NAME="))
            name = shellValue(line.sliced(12).trimmed());
    }
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}
} // namespace

QString GetLocaleCode()
{
    return GetLocaleCode(QLocale::system());
}

QString GetLocaleCode(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
        locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("xx");
    const QString language = QLocale::languageToCode(locale.language());
    const QString territory = QLocale::territoryToCode(locale.territory());
    if (language.isEmpty() || territory.isEmpty())
        return QStringLiteral("xx");
    return language + u'-' + territory;
}

QString DescribeOS(const QString& osRelease, const QString& kernelRelease, const QString& machine)
{
    // "6.1.0-13-amd64" gives 6, 1, 0. "5.15-rc2" gives 5, 15 and a third part of "0". A release
    // that does not start with digits gives 0.0.0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch version = numbers.match(kernelRelease);
    const auto part = [&version](int n) {
        const QString digits = version.captured(n);
        return digits.isEmpty() ? QStringLiteral("0") : digits;
    };
    // Any machine name containing "64" (x86_64, aarch64, ppc64le) counts as 64-bit, as does s390x;
    // i686 or armv7l count as 32-bit.
    const bool wide = machine.contains(QLatin1String("64")) || machine == u"s390x";
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5-bit Edition)")
        .arg(prettyName(osRelease), part(1), part(2), part(3),
             wide ? QStringLiteral("64") : QStringLiteral("32"));
}

QString GetOSDescription()
{
    // The struct starts zeroed, so any field that uname leaves unwritten reads as an empty string.
    utsname system{};
    uname(&system);
    return DescribeOS(readOsRelease(), QString::fromLocal8Bit(system.release),
                      QString::fromLocal8Bit(system.machine));
}
