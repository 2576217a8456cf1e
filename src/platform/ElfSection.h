#pragma once

#include <QByteArray>
#include <QString>

// The bytes of the named section of a 64-bit little-endian ELF file. Reads the file's header,
// section table, section names and that section, nothing else. Raises SystemError: the file's
// own open error, ENOEXEC for a file that is no such ELF file, ENODATA when it has no section
// of that name, EBADMSG when headers point past the end of the file.
QByteArray ReadElfSection(const QString& path, const QByteArray& name);
