#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of the regular file at path, a symbolic link followed; empty when there is no file.
// Nullopt with error set when something is there that cannot be read or is no regular file
// (a socket, a FIFO, a folder, a device): nothing may then replace it as if it were empty.
// A file larger than MaxWholeFileSize counts as unreadable too: the program's files stay far
// below it, and reading a huge one whole would cost seconds and its size in memory at every
// read.
inline constexpr qint64 MaxWholeFileSize = 1024 * 1024;
std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error);
