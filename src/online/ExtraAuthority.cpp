/*
 * Keeps one certificate-authority path behind a mutex, so it can be set on one thread and read on
 * others at any time.
 */
#include "ExtraAuthority.h"

#include <mutex>

namespace {
std::mutex authorityGuard;
QString extraAuthorityFile;
} // namespace

void SetExtraCertificateAuthority(const QString& pemFile)
{
    const std::lock_guard lock(authorityGuard);
    extraAuthorityFile = pemFile;
}

QString ExtraCertificateAuthority()
{
    const std::lock_guard lock(authorityGuard);
    return extraAuthorityFile;
}
