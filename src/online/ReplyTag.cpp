/*
 * Extracts the text framed by an opening and a closing tag that must span the whole line, matching
 * the tag name after ASCII lower-casing.
 */
#include "ReplyTag.h"

namespace {
QString asciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - u'A' + u'a');
    }
    return text;
}
} // namespace

QString ReadReplyTag(const QString& line, const QString& tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return QString();
    const QString name = asciiLower(tag);
    const QString opening = u'<' + name + u'>';
    const QString closing = QLatin1String("</") + name + u'>';
    if (!line.startsWith(opening) || !line.endsWith(closing))
        return QString();
    // For "<url>x</url>" and tag "URL", the slice starts at 5 and is 12 − 5 − 6 = 1 character
    // long, giving "x".
    return line.sliced(opening.size(), line.size() - opening.size() - closing.size());
}
