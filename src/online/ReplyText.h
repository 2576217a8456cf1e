#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// The reply body as text, decoded by the charset that its Content-Type declares, or by the
// fallback when it declares none or one that is not known here.
QString DecodeReplyBody(const QByteArray& body, const QByteArray& contentType,
                        QStringConverter::Encoding fallback);
