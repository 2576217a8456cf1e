/*
 * Lowers only ASCII A to Z and turns spaces into hyphens; every other character, such as an
 * accented letter or digit, passes unchanged into the address.
 */
#include "HelpAddress.h"

QString HelpSlug(const QString& product)
{
    QString slug = product;
    for (QChar& c : slug) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
        else if (c == QLatin1Char(' '))
            c = QLatin1Char('-');
    }
    return slug;
}

QString HelpAddress(const QString& siteAddress, const QString& product)
{
    return siteAddress + QStringLiteral("/help/") + HelpSlug(product) + QLatin1Char('/');
}
