/*
 * MakerSiteAddress reads MakerHost, which is defined above it here and so is initialised first.
 */
#include "BuildSettings.h"

const QString MakerHost = QStringLiteral(TALLOWBY_MAKER_HOST);
const QString MakerSiteAddress = QStringLiteral("http://") + MakerHost;
const QString ExtraCertificateAuthorityFile = QStringLiteral(TALLOWBY_EXTRA_CA_FILE);
