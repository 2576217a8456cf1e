#pragma once

#include <QByteArray>
#include <QList>

// How wide a character's code is in the bytes being split: CR and LF take one byte in 8-bit
// and UTF-8 text, two in UTF-16.
enum class CodeUnit
{
    Byte,
    Utf16Le,
    Utf16Be
};

// The bytes cut at CR LF, lone CR and lone LF, each line as it was without its break. A break
// at the very end starts no further line; a trailing odd byte of UTF-16 stays in the last line.
QList<QByteArray> SplitAtLineBreaks(const QByteArray& bytes, CodeUnit unit);
