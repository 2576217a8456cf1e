#pragma once

#include <QString>

// The address passes when it matches ^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$
// (Perl-compatible, case-sensitive, no other option). A letter outside ASCII never passes.
// Throws Error only when PCRE2 cannot compile the pattern or allocate its match data.
bool IsValidEmail(const QString& text);
