#pragma once

#include <span>

#include "platform/resources.hpp"

namespace app {

// The whole program: reads the command line (the arguments after the program's name),
// writes the report or the reason for a refusal, and returns the exit status: 0 the report
// was written, 1 the input was refused or the report could not be written, 2 the command
// line was wrong.
int run(std::span<const char* const> args);

// The same, with every thread of the run started through startHook (which may throw what a
// refused start throws): for the tests of a run whose threads are refused.
int run(std::span<const char* const> args, const spline::platform::Resources::StartHook& startHook);

}  // namespace app
