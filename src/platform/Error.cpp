/*
 * SystemError's message joins the errno code with strerror's text, decoded from the locale's
 * encoding.
 */
#include "Error.h"

#include <cstring>

namespace {
QString systemErrorMessage(int code)
{
    return QStringLiteral("System Error. Code: %1.\n%2")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
}
} // namespace

SystemError::SystemError(int code) : Error(systemErrorMessage(code)), m_code(code) {}
