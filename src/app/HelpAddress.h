#pragma once

#include <QString>

// The maker's web server, fixed at build time, and its site address without a trailing "/".
inline const QString MakerHost = QStringLiteral(TALLOWBY_MAKER_HOST);
inline const QString MakerSiteAddress = QStringLiteral("http://") + MakerHost;

// The product's help page: A-Z lowered, blanks turned to "-", so "Big Clock" gives
// <site>/help/big-clock/.
QString HelpSlug(const QString& product);
QString HelpAddress(const QString& siteAddress, const QString& product);
