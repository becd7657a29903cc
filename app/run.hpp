#pragma once

#include <span>

namespace app {

// The whole program: reads the command line (the arguments after the program's name),
// writes the report or the reason for a refusal, and returns the exit status: 0 the report
// was written, 1 the input was refused or the report could not be written, 2 the command
// line was wrong.
int run(std::span<const char* const> args);

}  // namespace app
