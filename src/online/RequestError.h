#pragma once

#include "Error.h"

// A failed exchange with a web server; the message is the HTTP library's, or the loader's when
// the library cannot be loaded.
class RequestError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("RequestError"); }
};
