/*
 * Decodes a reply body using the charset parameter of its Content-Type, falling back to the given
 * encoding when none is declared or QStringDecoder does not know the name.
 */
#include "ReplyText.h"

#include <QByteArrayList>
#include <QStringDecoder>

namespace {
// The value of the "charset" parameter of a media type such as `text/plain; charset="utf-8"`.
QByteArray declaredCharset(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type itself. The first parameter named charset, in any letter case,
    // wins.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf('=');
        if (equals < 0 || parts[i].first(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parts[i].sliced(equals + 1).trimmed();
        // `"utf-8"` becomes utf-8. A lone `"` has size 1 and is kept as it is.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}
} // namespace

QString DecodeReplyBody(const QByteArray& body, const QByteArray& contentType,
                        QStringConverter::Encoding fallback)
{
    const QByteArray charset = declaredCharset(contentType);
    QStringDecoder decoder(charset.constData());
    // The fallback also covers a declared name that QStringDecoder does not recognise.
    if (charset.isEmpty() || !decoder.isValid())
        decoder = QStringDecoder(fallback);
    return decoder.decode(body);
}
