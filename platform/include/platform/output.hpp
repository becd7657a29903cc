#pragma once

#include <string_view>

namespace spline::platform {

// Standard output, written piece by piece. The first failed write (or flush) reports
// "<program>: write error: <reason>" on standard error, and every later call fails at
// once, so that the report stops where the failure happened.
class StandardOutput {
 public:
  explicit StandardOutput(std::string_view program) : program_(program) {}

  [[nodiscard]] bool write(std::string_view text);
  // Flushes what the C library still holds; true only if everything reached the system.
  [[nodiscard]] bool finish();

 private:
  bool fail();

  std::string_view program_;
  bool failed_ = false;
};

// Writes text to standard output and flushes it. If any write failed, reports
// "<program>: write error: <reason>" on standard error and returns false.
[[nodiscard]] bool writeStandardOutput(std::string_view text, std::string_view program);

}  // namespace spline::platform
