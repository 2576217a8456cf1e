#pragma once

#include <QByteArray>
#include <QString>

enum class FileSync
{
    CacheOnly,
    ToDisk
};

// Replaces the file at path with bytes: a new file in the same folder, renamed over the old
// one, so no reader, crash or second writer ever meets it half written. With CacheOnly the
// bytes may still sit in the system's cache when it returns, which keeps it fast enough for
// every step of a drag; with ToDisk they are on the disk. The file keeps its permissions.
// False with error set when the file could not be replaced.
bool ReplaceFile(const QString& path, const QByteArray& bytes, FileSync sync, QString* error);
