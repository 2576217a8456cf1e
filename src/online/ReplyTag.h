#pragma once

#include <QString>

// The text between "<tag>" at the very start of the line and "</tag>" at its very end, or an
// empty text. The tag is lower-cased first (ASCII letters only); the line is taken as it is,
// so a blank outside the tags makes the result empty.
QString ReadReplyTag(const QString& line, const QString& tag);
