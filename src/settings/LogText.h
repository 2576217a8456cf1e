#pragma once

#include <QByteArray>
#include <QStringList>

// How log.txt's bytes become lines and back: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark
// chooses the encoding and is written back; without one the bytes are in the locale's 8-bit
// encoding. Lines split at CR LF, lone CR and lone LF; a NUL ends the text; every line,
// the last included, is written with CR LF.
enum class LogEncoding
{
    Locale8Bit,
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom
};

struct LogText
{
    LogEncoding encoding = LogEncoding::Locale8Bit;
    QStringList lines;
};

LogText DecodeLogText(const QByteArray& bytes);
QByteArray EncodeLogText(const LogText& text);
