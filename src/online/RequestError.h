#pragma once

#include "Error.h"

// A failed exchange with a web server; the message is the HTTP library's, or the program's own
// when the exchange helper could not do its part.
class RequestError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("RequestError"); }
};
