#pragma once

#include "Exchange.h"
#include "RequestError.h"

#include <QString>
#include <QStringList>

// Posts the fields ("name=value" texts in wire order; the name ends at the first "=") as a form
// and returns the reply body as text. Connecting may take timeoutMs, the whole exchange twice
// that. The exchange helper performs it (Exchange.h) while the calling thread waits; when the
// helper cannot be started, dies or answers garbage, or after EndAllExchanges(), the request
// fails as any other does.
//
// An address that begins with "https://" (exactly so, in lower case) asks for "Connection:
// close", declares the body UTF-8, follows redirections to https only and returns the body of
// any reply, error statuses included. Any other address fails on an HTTP error status and
// follows no redirection. Certificates and host names are always checked; a reply body larger
// than 1 MiB is a failure.
QString PostRequest(const QString& address, const QStringList& fields, int timeoutMs);
