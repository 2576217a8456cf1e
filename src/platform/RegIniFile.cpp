/*
 * Maps a registry-style key onto a TIniFile. Every call turns its subkey into the section "<key
 * path>\<subkey>" and forwards to the INI file, so reads and writes share its locking and error
 * rules. Open checks the store's folder and access rights before any instance exists.
 */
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
    // When errno holds no code after a failed mkpath, EACCES is raised instead.
    if (!QDir().mkpath(file.absolutePath()))
        throw SystemError(errno ? errno : EACCES);
    if (file.exists() && !file.isFile())
        throw SystemError(EISDIR);
    // A store that exists need only be readable: a choice kept in a read-only one still counts.
    // A missing one must be creatable.
    const bool exists = file.exists();
    // For example, a missing store at /home/u/.cfg/app.ini needs read and write access to
    // /home/u/.cfg, so that the first write can create the file.
    if (::access(
            QFile::encodeName(exists ? file.absoluteFilePath() : file.absolutePath()).constData(),
            exists ? R_OK : R_OK | W_OK) != 0)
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
    // The value goes through WriteString because TIniFile::WriteInteger takes only 32 bits.
    m_file.WriteString(section(subkey), name, QString::number(value));
}

void TRegIniFile::Change(const QString& subkey,
                         const std::function<void(const ValueReader&, const ValueWriter&)>& change)
{
    const QString at = section(subkey);
    m_file.Change([&](const TIniFile::KeyReader& read, const TIniFile::KeyWriter& write) {
        change([&](const QString& name, const QString& def) { return read(at, name, def); },
               [&](const QString& name, const QString& value) { write(at, name, value); });
    });
}
