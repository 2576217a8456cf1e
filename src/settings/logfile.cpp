/*
 * Saves log.txt through RewriteFile. Its callback gets the bytes read from the file, splits them
 * into log text, appends each unsaved line and hands back the joined bytes. Only after a
 * successful rewrite are the saved lines decoded from that same text and the unsaved lines
 * dropped. Also builds the date and time text for log lines from a locale.
 */
#include "logfile.h"

#include "LogText.h"
#include "RewriteFile.h"

#include <QStringView>

namespace {

// Qt's long time form carries the time zone ("t"), which the log's time does not show: the
// field goes, with the blanks, commas and brackets around it ("h:mm:ss AP t", "(t)", "t H:mm").
QString withoutTimeZone(const QString& format)
{
    const auto isSeparator = [](QChar c) {
        return c.isSpace() || QStringView(u",()[]").contains(c);
    };
    bool quoted = false;
    for (qsizetype at = 0; at < format.size(); ++at) {
        // An apostrophe switches quoting on or off, and a t inside quotes is literal text that
        // stays.
        if (format[at] == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || format[at] != QLatin1Char('t'))
            continue;
        qsizetype begin = at, end = at;
        while (end < format.size() && format[end] == QLatin1Char('t'))
            ++end;
        while (begin > 0 && isSeparator(format[begin - 1]))
            --begin;
        while (end < format.size() && isSeparator(format[end]))
            ++end;
        // Only the first unquoted run of t is cut, together with the separators on both sides of
        // it. In "h:mm:ss AP t", begin goes back over the blank to 10 and end reaches the end,
        // which leaves "h:mm:ss AP".
        return format.left(begin) + format.mid(end);
    }
    return format;
}

} // namespace

void LogFile::Save()
{
    LogText text;
    QString error;
    const bool saved = RewriteFile(
        m_path,
        [&](const QByteArray& bytes) {
            text = SplitLogText(bytes);
            for (const QString& line : m_unsaved)
                AppendLogLine(text, line);
            return JoinLogText(text);
        },
        FileSync::ToDisk, &error);
    // Throwing before the clear below is what keeps m_unsaved for the next save.
    if (!saved)
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, error));
    m_savedLines = DecodeLogLines(text);
    m_unsaved.clear();
}

QString LogDateTimeText(const QDateTime& moment, const QLocale& locale)
{
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() != QTime(0, 0))
        text +=
            QLatin1Char(' ') +
            locale.toString(moment.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return text;
}
