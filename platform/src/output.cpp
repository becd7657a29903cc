/*
 * Writes text to stdout and reports the first failure on stderr; after that, failed_ makes later
 * calls return false without a second message.
 */
#include "platform/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace spline::platform {

bool StandardOutput::write(std::string_view text) {
  if (failed_) {
    return false;
  }
  // Cleared so that fail() does not report a stale error.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    return fail();
  }
  return true;
}

bool StandardOutput::finish() {
  if (failed_) {
    return false;
  }
  errno = 0;
  // A report that did not reach its destination must not pass for a successful run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return fail();
  }
  return true;
}

bool StandardOutput::fail() {
  const int error = errno;
  failed_ = true;
  // The precision bounds the read, since a string_view need not end in a null.
  std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program_.size()),
               program_.data(), error != 0 ? std::strerror(error) : "unknown error");
  return false;
}

bool writeStandardOutput(std::string_view text, std::string_view program) {
  StandardOutput out(program);
  // fwrite may only fill stdio's buffer, so a full disk can first show in finish().
  return out.write(text) && out.finish();
}

}  // namespace spline::platform
