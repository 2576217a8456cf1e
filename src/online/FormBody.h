#pragma once

#include <QByteArray>
#include <QStringList>

// The body of a form post: each "name=value" field split at its first "=" (a field without one
// is a name with an empty value), name and value percent-encoded from UTF-8 with a space as "+",
// the pairs joined by "&" in the order of the list.
QByteArray EncodeFormFields(const QStringList& fields);
