#pragma once

#include <QByteArray>
#include <QString>

// One certificate authority (a PEM file) that https requests trust besides the system's, so that
// a test build can talk to a local test server. The program sets it from its build settings at
// start; an empty path trusts the system's authorities only. Certificate and host-name checks
// stay on either way.
void SetExtraCertificateAuthority(const QString& pemFile);
QString ExtraCertificateAuthority();

// The PEM certificates a request trusts when an extra authority is set: those of the system's
// bundle file followed by the extra one. Empty when none is set; throws RequestError when the
// extra authority's file cannot be read.
QByteArray TrustedAuthorities(const QString& systemBundle);
