#pragma once

#include <optional>

// Answers --version and --help on standard output and gives the exit status; nullopt for a
// start. The first of the two among the arguments counts, and every other argument is ignored,
// as a start has always done. Needs no display and no application object.
std::optional<int> AnswerCommandLine(int argc, char* argv[]);
