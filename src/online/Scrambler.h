#pragma once

#include <QString>

// The reversible scramble of values kept in the update-state store: the UTF-8 bytes of the text,
// each mixed with a running 16-bit state that advances on the scrambled byte, as upper-case hex.
QString ScrambleValue(const QString& text);

// The text back from its scrambled form. An odd last character is ignored; a pair that is not a
// hexadecimal number gives an empty text.
QString UnscrambleValue(const QString& text);
