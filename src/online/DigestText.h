#pragma once

#include <QString>

// The MD5 digest of the text as 32 upper-case hexadecimal digits. Each UTF-16 code unit counts
// as one byte, and any unit outside ASCII (both halves of a surrogate pair too) as "?", so the
// digest names the same record whatever the text's encoding would have been.
QString DigestText(const QString& text);
