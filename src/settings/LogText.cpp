/*
 * Turns log file bytes into per-line byte arrays tagged with an encoding, then decodes them,
 * appends encoded lines and joins them back. Each Form ties a LogEncoding to its mark, converter
 * and code unit. Both formOf lookups dereference find_if's result unchecked. They rely on each
 * enumerator having a row and on Locale8Bit's empty mark matching any bytes.
 */
#include "LogText.h"

#include "LineBreaks.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>

namespace {

struct Form
{
    LogEncoding encoding;
    QByteArray mark;
    QStringConverter::Encoding converter;
    CodeUnit unit;
};

// The locale's form comes last: its empty mark starts every file.
const Form forms[] = {
    {LogEncoding::Utf8Bom, QByteArray("\xEF\xBB\xBF"), QStringConverter::Utf8, CodeUnit::Byte},
    {LogEncoding::Utf16LeBom, QByteArray("\xFF\xFE"), QStringConverter::Utf16LE, CodeUnit::Utf16Le},
    {LogEncoding::Utf16BeBom, QByteArray("\xFE\xFF"), QStringConverter::Utf16BE, CodeUnit::Utf16Be},
    {LogEncoding::Locale8Bit, QByteArray(), QStringConverter::System, CodeUnit::Byte},
};

const Form& formOf(LogEncoding encoding)
{
    return *std::find_if(std::begin(forms), std::end(forms),
                         [encoding](const Form& form) { return form.encoding == encoding; });
}

// The first mark that prefixes the bytes wins: FF FE gives Utf16LeBom, while an empty file gives
// Locale8Bit.
const Form& formOf(const QByteArray& bytes)
{
    return *std::find_if(std::begin(forms), std::end(forms),
                         [&bytes](const Form& form) { return bytes.startsWith(form.mark); });
}

QByteArray encode(const Form& form, const QString& text)
{
    return QStringEncoder(form.converter)(text);
}

} // namespace

LogText SplitLogText(const QByteArray& bytes)
{
    const Form& form = formOf(bytes);
    QByteArray text = bytes.mid(form.mark.size());
    QByteArray halfCharacter;
    // For example, FF FE followed by 5 bytes leaves 4 bytes of text and 1 kept byte.
    if (form.unit != CodeUnit::Byte && text.size() % 2 != 0) {
        halfCharacter = text.last(1);
        text.chop(1);
    }
    return {form.encoding, SplitAtLineBreaks(text, form.unit), halfCharacter};
}

QStringList DecodeLogLines(const LogText& text)
{
    const Form& form = formOf(text.encoding);
    QStringList lines;
    for (const QByteArray& bytes : text.lines) {
        // Each line on its own: a mark-like character opening a line is text, not a mark.
        QString line =
            QStringDecoder(form.converter, QStringConverter::Flag::Stateless |
                                               QStringConverter::Flag::ConvertInitialBom)(bytes);
        // Decoding stops at the first NUL. Text before it on that line is kept if not empty, and
        // later lines are left out of the result but stay in text.lines.
        if (const qsizetype nul = line.indexOf(QChar(0)); nul >= 0) {
            if (nul > 0)
                lines.append(line.left(nul));
            break;
        }
        lines.append(line);
    }
    return lines;
}

void AppendLogLine(LogText& text, const QString& line)
{
    // Encoded without a mark, since JoinLogText writes the mark once.
    text.lines.append(encode(formOf(text.encoding), line));
}

QByteArray JoinLogText(const LogText& text)
{
    const Form& form = formOf(text.encoding);
    // Encoded in the form's own encoding, so in UTF-16 the break is four bytes.
    const QByteArray lineBreak = encode(form, QStringLiteral("\r\n"));
    QByteArray bytes = form.mark;
    for (const QByteArray& line : text.lines)
        bytes += line + lineBreak;
    // The odd byte goes after every line and break, added lines included.
    return bytes + text.halfCharacter;
}
