#include "RegIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

std::unique_ptr<TRegIniFile> TRegIniFile::Open(const QString& path, const QString& keyPath)
{
    // No store folder known (no home): never one relative to the working folder.
    if (!QDir::isAbsolutePath(path))
        throw SystemError(ENOENT);
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath()))
        throw SystemError(errno ? errno : EACCES);
    // Like a registry key opened for writing: the store must be readable and writable now.
    if (file.exists() && !file.isFile())
        throw SystemError(EISDIR);
    const QString existing = file.exists() ? file.absoluteFilePath() : file.absolutePath();
    if (::access(QFile::encodeName(existing).constData(), R_OK | W_OK) != 0)
        throw SystemError(errno);
    return std::unique_ptr<TRegIniFile>(new TRegIniFile(path, keyPath));
}

QString TRegIniFile::ReadString(const QString& subkey, const QString& name,
                                const QString& def) const
{
    return m_file.ReadString(section(subkey), name, def);
}

qint32 TRegIniFile::ReadInteger(const QString& subkey, const QString& name, qint32 def) const
{
    return m_file.ReadInteger(section(subkey), name, def);
}

void TRegIniFile::WriteString(const QString& subkey, const QString& name, const QString& value)
{
    m_file.WriteString(section(subkey), name, value);
}

void TRegIniFile::WriteInteger(const QString& subkey, const QString& name, qint64 value)
{
    m_file.WriteString(section(subkey), name, QString::number(value));
}
