#pragma once

// How the run refuses: a refusal's message and exit status, the names of files as messages
// give them, and the message context (the input's name, how an x is written) made once per
// run and used by every refusal that names an x.

#include <string>
#include <string_view>

#include "input/read_points.hpp"
#include "platform/number_format.hpp"

namespace app {

// The program's name, which begins every message of its own.
inline constexpr const char* kProgram = "spline-report";

enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

// A refusal: the message to show, without the program's name, and the exit status.
struct Refusal {
  std::string message;
  int status = kFailure;
};

// A file's name as messages give it: a control character (a newline, say) as \xNN, so
// that a message stays one line.
std::string printableName(std::string_view file);

// The name of an input as messages give it: "standard input" for "-".
std::string displayName(const std::string& file);

// The reader's refusal of file, with its name and line before the reason.
Refusal inputRefusal(const std::string& file, const input::InputError& error);

// How the run's refusals name its input and write an x: a date with --time, else the number
// that reads back as itself.
struct Messages {
  using XText = std::string (*)(double);
  std::string input;  // the input's name
  XText xText = spline::platform::exactText;

  [[nodiscard]] std::string x(double value) const { return xText(value); }
  // The curve's value (or slope, or second derivative) at x is beyond the range of double.
  [[nodiscard]] Refusal leavesDoubleAt(double value) const {
    return {input + ": the curve leaves the range of double at x = " + x(value)};
  }
};

}  // namespace app
