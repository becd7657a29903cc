#pragma once

#include <string_view>

namespace platform {

// Writes text to standard output and flushes it. If any write failed, reports
// "<program>: write error: <reason>" on standard error and returns false.
[[nodiscard]] bool writeStandardOutput(std::string_view text, std::string_view program);

}  // namespace platform
