#pragma once

#include <QString>

// The server's replies and the user's texts are trimmed of blanks and control characters alike:
// every code unit up to U+0020, at both ends.
QString TrimmedOfBlanks(const QString& text);
