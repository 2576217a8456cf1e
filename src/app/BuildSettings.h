#pragma once

#include <QString>

// Settings fixed when a program is built. Each executable compiles BuildSettings.cpp with its
// own values, so a test build can talk to a local stand-in of the maker's server.

// The maker's web server, and its site address without a trailing "/".
extern const QString MakerHost;
extern const QString MakerSiteAddress;
// One certificate authority trusted besides the system's (a PEM file), or empty.
extern const QString ExtraCertificateAuthorityFile;
