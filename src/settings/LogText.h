#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// How log.txt's bytes become lines and back: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark
// chooses the encoding and is written back; without one the bytes are in the locale's 8-bit
// encoding. Lines split at CR LF, lone CR and lone LF; every line, the last included, is
// written with CR LF.
enum class LogEncoding
{
    Locale8Bit,
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom
};

// The lines keep the bytes they were read as, so that a save writes back everything it did not
// add as it was: bytes that are not valid in the encoding, and a NUL with all that follows it.
struct LogText
{
    LogEncoding encoding = LogEncoding::Locale8Bit;
    QList<QByteArray> lines; // without the mark and the line breaks
    // A last odd byte of UTF-16, half a character: kept at the very end of the file, so that the
    // lines a save adds start on whole characters.
    QByteArray halfCharacter;
};

LogText SplitLogText(const QByteArray& bytes);
// The lines as the log is read: decoded, and ending where a NUL ends the text.
QStringList DecodeLogLines(const LogText& text);
// Adds line at the end, in the text's encoding.
void AppendLogLine(LogText& text, const QString& line);
QByteArray JoinLogText(const LogText& text);
