#include "ExtraAuthority.h"

#include "PostRequest.h"

#include <QFile>
#include <mutex>

namespace {
std::mutex authorityGuard;
QString extraAuthorityFile;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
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

QByteArray TrustedAuthorities(const QString& systemBundle)
{
    const QString extraFile = ExtraCertificateAuthority();
    if (extraFile.isEmpty())
        return QByteArray();
    const QByteArray extra = readFile(extraFile);
    if (extra.isEmpty())
        throw RequestError(
            QStringLiteral("Cannot read the certificate authority file %1").arg(extraFile));
    return readFile(systemBundle) + '\n' + extra;
}
