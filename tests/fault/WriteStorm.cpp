// Writes the window's place as every step of a drag does, Left then Top, each pair one more
// than the last, until it is killed or has written the pairs it was asked for. The fault tests
// kill it at random moments and read what it leaves.
// Usage: WriteStorm <settings.ini> <first value> [pairs]

#include "IniFile.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: WriteStorm <settings.ini> <first value> [pairs]\n", stderr);
        return 2;
    }
    TIniFile ini(QString::fromLocal8Bit(argv[1]));
    const long first = std::strtol(argv[2], nullptr, 10);
    const long pairs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
    const QString section = QStringLiteral("Settings");
    try {
        for (long value = first; pairs < 0 || value < first + pairs; ++value) {
            ini.WriteInteger(section, QStringLiteral("Left"), qint32(value));
            ini.WriteInteger(section, QStringLiteral("Top"), qint32(value));
        }
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
