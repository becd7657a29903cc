/*
 * Makes file names and reader errors fit for messages; inputRefusal names its file through
 * displayName, which escapes control characters with printableName.
 */
#include "refusal.hpp"

#include "platform/escape.hpp"

namespace app {

std::string printableName(std::string_view file) {
  std::string out;
  for (const char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass unchanged where
    // char is signed.
    if (byte < 0x20 || byte == 0x7f) {
      spline::platform::appendByteEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string displayName(const std::string& file) {
  return file == "-" ? "standard input" : printableName(file);
}

Refusal inputRefusal(const std::string& file, const input::InputError& error) {
  std::string where = displayName(file);
  if (error.line() > 0) {
    where += ':' + std::to_string(error.line());
  }
  return {where + ": " + error.what()};
}

}  // namespace app
