#include "platform/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool writeStandardOutput(std::string_view text, std::string_view program) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  // A report that did not reach its destination must not pass for a successful run.
  if (written == text.size() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return true;
  }
  const int error = errno;
  std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program.size()), program.data(),
               error != 0 ? std::strerror(error) : "unknown error");
  return false;
}

}  // namespace platform
