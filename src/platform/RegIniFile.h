#pragma once

#include "IniFile.h"

#include <QString>
#include <memory>

// The per-user key-value store that stands in for a registry key used like an INI file: one
// INI file whose section names are the key's path and a subkey ("<key path>\<subkey>").
// Every value is text; integers are decimal text. Every write persists at once.
class TRegIniFile
{
public:
    // Opens the key at keyPath in the store file at path for reading and writing, creating the
    // store's folder when missing. Raises Error when the store can be neither read nor
    // created there, or when path is not absolute.
    static std::unique_ptr<TRegIniFile> Open(const QString& path, const QString& keyPath);

    QString ReadString(const QString& subkey, const QString& name, const QString& def) const;
    qint32 ReadInteger(const QString& subkey, const QString& name, qint32 def) const;
    // Both raise IniFileError when the value does not reach the disk.
    void WriteString(const QString& subkey, const QString& name, const QString& value);
    void WriteInteger(const QString& subkey, const QString& name, qint64 value);

private:
    TRegIniFile(const QString& path, const QString& keyPath) : m_file(path), m_keyPath(keyPath) {}
    QString section(const QString& subkey) const { return m_keyPath + QLatin1Char('\\') + subkey; }

    TIniFile m_file;
    QString m_keyPath;
};
