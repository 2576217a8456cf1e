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
// every step of a drag; with ToDisk they are on the disk.
// A symbolic link stays a link: the file it leads to is the one replaced. An existing file
// keeps its permissions; a new one gets 0666 less the umask. Anything at the end of the path
// that is not a regular file (a link to /dev/null, a socket, a folder) is never replaced.
// False with error set when the file could not be replaced.
bool ReplaceFile(const QString& path, const QByteArray& bytes, FileSync sync, QString* error);

// Removes the temporary files ReplaceFile left beside the file at path when a write was cut
// short (the process killed between creating one and renaming it). Only sound while the caller
// holds the lock that every writer of that file takes before it creates a temporary: then no
// temporary of the file can belong to a write still under way.
void RemoveLeftTemporaries(const QString& path);
