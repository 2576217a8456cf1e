/*
 * Hashes a text one byte per UTF-16 code unit and returns the digest as upper-case hexadecimal.
 */
#include "DigestText.h"

#include <QCryptographicHash>

QString DigestText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())
        .toUpper();
}
