#pragma once

#include <QString>

// One certificate authority (a PEM file) that https requests trust besides the system's, so that
// a test build can talk to a local test server. The program sets it from its build settings at
// start; an empty path trusts the system's authorities only. Certificate and host-name checks
// stay on either way. The exchange helper reads the file; one it cannot read fails the request.
void SetExtraCertificateAuthority(const QString& pemFile);
QString ExtraCertificateAuthority();
