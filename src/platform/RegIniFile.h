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
    // Opens the key at keyPath in the store file at path, creating the store's folder when
    // missing. A store that can be read but not written opens all the same: its values are
    // read and every write raises. Raises Error when the store can be neither read nor
    // created there, or when path is not absolute.
    static std::unique_ptr<TRegIniFile> Open(const QString& path, const QString& keyPath);

    QString ReadString(const QString& subkey, const QString& name, const QString& def) const;
    qint32 ReadInteger(const QString& subkey, const QString& name, qint32 def) const;
    // Both raise IniFileError when the value does not reach the disk.
    void WriteString(const QString& subkey, const QString& name, const QString& value);
    void WriteInteger(const QString& subkey, const QString& name, qint64 value);
    // Reads and writes values of the subkey as one write under the store's lock
    // (TIniFile::Change): read gives def when a value is absent.
    using ValueReader = std::function<QString(const QString& name, const QString& def)>;
    using ValueWriter = std::function<void(const QString& name, const QString& value)>;
    void
    Change(const QString& subkey,
           const std::function<void(const ValueReader& read, const ValueWriter& write)>& change);

private:
    TRegIniFile(const QString& path, const QString& keyPath) : m_file(path), m_keyPath(keyPath) {}
    QString section(const QString& subkey) const { return m_keyPath + QLatin1Char('\\') + subkey; }

    TIniFile m_file;
    QString m_keyPath;
};
