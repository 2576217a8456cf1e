#pragma once

#include "Error.h"

#include <QString>
#include <functional>

// A write to the settings file that did not reach the disk.
class IniFileError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("IniFileError"); }
};

// An INI file with no cache: every read parses the file as it is now, and every write has
// replaced the file (new file, then rename) before it returns, so neither a crash nor a second
// running copy ever sees it half written. Writes take the data folder's lock, so two running
// copies never undo each other's keys, and a file that cannot be read is never replaced.
// Sections and keys keep the case they were first written in and are matched ignoring ASCII
// case. Lines the program does not change keep their bytes; changed and new lines are UTF-8.
// The file is created by the first write.
class TIniFile
{
public:
    explicit TIniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The key's value with surrounding blanks removed; def when the key is absent.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The key's value as integer text; def when absent, empty or not an integer.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 def) const;

    // Both raise IniFileError "Unable to write to <path>" when the file cannot be read or
    // replaced.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);

    // Reads keys and writes new values as one replacement of the file under the folder's lock,
    // so that no other copy's write falls between the reading and the writing (a counter that
    // several copies raise at once loses none of their counts). change gets the reading (as
    // ReadString, def when absent) and the writing function. Raises as WriteString, and then
    // nothing change wrote is kept.
    using KeyReader =
        std::function<QString(const QString& section, const QString& key, const QString& def)>;
    using KeyWriter =
        std::function<void(const QString& section, const QString& key, const QString& value)>;
    void Change(const std::function<void(const KeyReader& read, const KeyWriter& write)>& change);

private:
    QString m_path;
};
