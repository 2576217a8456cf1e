/*
 * Splits bytes into lines by reading one code unit at a time. The unit's width and byte order
 * follow CodeUnit, so UTF-16 text is only cut between whole two-byte units.
 */
#include "LineBreaks.h"

namespace {

qsizetype widthOf(CodeUnit unit)
{
    return unit == CodeUnit::Byte ? 1 : 2;
}

char16_t unitAt(const QByteArray& bytes, qsizetype at, CodeUnit unit)
{
    const auto byte = [&bytes](qsizetype i) { return char16_t(quint8(bytes[i])); };
    switch (unit) {
    case CodeUnit::Utf16Le:
        return char16_t(byte(at) | byte(at + 1) << 8);
    case CodeUnit::Utf16Be:
        return char16_t(byte(at) << 8 | byte(at + 1));
    case CodeUnit::Byte:
        break;
    }
    return byte(at);
}

} // namespace

QList<QByteArray> SplitAtLineBreaks(const QByteArray& bytes, CodeUnit unit)
{
    const qsizetype width = widthOf(unit);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at + width <= bytes.size();) {
        const char16_t c = unitAt(bytes, at, unit);
        at += width;
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(bytes.mid(start, at - width - start));
        // A CR followed by LF counts as one break, so "a\r\nb" gives "a" and "b" with no empty
        // line between them.
        if (c == u'\r' && at + width <= bytes.size() && unitAt(bytes, at, unit) == u'\n')
            at += width;
        start = at;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}
