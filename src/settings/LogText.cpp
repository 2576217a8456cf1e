#include "LogText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

struct Mark
{
    LogEncoding encoding;
    QByteArray bytes;
    QStringConverter::Encoding converter;
};

const Mark marks[] = {
    {LogEncoding::Utf8Bom, QByteArray("\xEF\xBB\xBF"), QStringConverter::Utf8},
    {LogEncoding::Utf16LeBom, QByteArray("\xFF\xFE"), QStringConverter::Utf16LE},
    {LogEncoding::Utf16BeBom, QByteArray("\xFE\xFF"), QStringConverter::Utf16BE},
};

const Mark* markOf(LogEncoding encoding)
{
    for (const Mark& mark : marks) {
        if (mark.encoding == encoding)
            return &mark;
    }
    return nullptr;
}

} // namespace

LogText DecodeLogText(const QByteArray& bytes)
{
    LogText result;
    QString text;
    const Mark* found = nullptr;
    for (const Mark& mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            found = &mark;
            break;
        }
    }
    if (found) {
        result.encoding = found->encoding;
        text = QStringDecoder(found->converter)(bytes.mid(found->bytes.size()));
    } else {
        text = QStringDecoder(QStringConverter::System)(bytes);
    }

    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    if (text.isEmpty())
        return result;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.lines = text.split(QLatin1Char('\n'));
    if (result.lines.last().isEmpty())
        result.lines.removeLast(); // a final break ends the last line, it starts none
    return result;
}

QByteArray EncodeLogText(const LogText& text)
{
    QString joined;
    for (const QString& line : text.lines)
        joined += line + QLatin1String("\r\n");
    if (const Mark* mark = markOf(text.encoding))
        return mark->bytes + QByteArray(QStringEncoder(mark->converter)(joined));
    return QStringEncoder(QStringConverter::System)(joined);
}
