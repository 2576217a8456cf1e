#pragma once

#include <QStringView>

// Equal but for the case of the ASCII letters; every other character must match exactly, so
// that no Unicode case folding (KELVIN SIGN as "k", long s as "s") turns a text into a name.
bool EqualIgnoringAsciiCase(QStringView a, QStringView b);
