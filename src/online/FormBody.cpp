/*
 * Encodes a list of "name=value" texts as a form-post body, splitting each at its first "=" and
 * percent-encoding both sides.
 */
#include "FormBody.h"

#include <QUrl>

namespace {
QByteArray encodeFormText(QStringView text)
{
    // Spaces are left unencoded, then replaced: "a b&c" becomes "a+b%26c".
    return QUrl::toPercentEncoding(text.toString(), " ").replace(' ', '+');
}
} // namespace

QByteArray EncodeFormFields(const QStringList& fields)
{
    QByteArrayList pairs;
    for (const QString& field : fields) {
        // Only the first "=" splits: "a=b=c" gives "a=b%3Dc".
        const qsizetype split = field.indexOf(u'=');
        const QStringView name = split < 0 ? QStringView(field) : QStringView(field).first(split);
        const QStringView value = split < 0 ? QStringView() : QStringView(field).sliced(split + 1);
        pairs.append(encodeFormText(name) + '=' + encodeFormText(value));
    }
    return pairs.join('&');
}
