/*
 * Scans the arguments in order; the first --version or --help answers and ends the scan. --version
 * reads the version data from the running program's file through /proc/self/exe and prints the
 * product name and version text with status 0. Any Error goes to standard error with status 1.
 */
#include "CommandLine.h"

#include "Error.h"
#include "versioninfo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char HelpText[] =
    "Usage: tallowby [--help | --version]\n"
    "Tallowby shows how long the computer has been running in a small window, with a tray icon\n"
    "whose menu reaches every command. It takes no other arguments.\n";

int printVersion()
{
    try {
        // The version data travels in the program's own file, read as a start reads it.
        const VersionResource resource = ReadVersionResource(QStringLiteral("/proc/self/exe"));
        TEXEVersionData data;
        GetEXEVersionData(resource, data);
        const QString line = data.ProductName + QLatin1Char(' ') + VersionText(resource);
        std::printf("%s\n", line.toUtf8().constData());
        return 0;
    } catch (const Error& error) {
        std::fprintf(stderr, "Tallowby: %s\n", error.what());
        return 1;
    }
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return printVersion();
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HelpText, stdout);
            return 0;
        }
    }
    return std::nullopt;
}
