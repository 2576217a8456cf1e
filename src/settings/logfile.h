#pragma once

#include "Error.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

// log.txt, the user's record of starts and exits. Other running copies of the program may
// write it too, so a save never rewrites the file from memory: it re-reads the file under the
// data folder's lock, appends this run's lines not saved yet and replaces the file whole,
// every line it read written back with the bytes it had.
class LogFile
{
public:
    explicit LogFile(QString path) : m_path(std::move(path)) {}

    // The file's lines as of the last save, read up to a NUL, then the lines not saved yet.
    QStringList LogLines() const { return m_savedLines + m_unsaved; }

    void Append(const QString& line) { m_unsaved.append(line); }

    // Raises Error "Cannot create file "<path>". <reason>"; unsaved lines then stay for the
    // next save. A file that exists but cannot be read is left as it is.
    void Save();

private:
    QString m_path;
    QStringList m_savedLines;
    QStringList m_unsaved;
};

// The moment in the user's short date form, then, unless it is exactly midnight, a blank and
// the long time form without its time zone.
QString LogDateTimeText(const QDateTime& moment, const QLocale& locale = QLocale::system());
