#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of the regular file at path, a symbolic link followed; empty when there is no file.
// Nullopt with error set when something is there that cannot be read or is no regular file
// (a socket, a FIFO, a folder, a device): nothing may then replace it as if it were empty.
std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error);
