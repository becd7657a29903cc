#include "plot_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "spline/curve.hpp"

namespace app {

std::string plotText(const spline::CubicSpline& coefficients, std::span<const spline::Point> points,
                     spline::Method method, spline::SvgOptions options,
                     std::span<const SolveRow> solves, std::span<const ExtremumRow> extrema) {
  for (const SolveRow& row : solves) {
    options.roots.push_back({row.x, row.y});
  }
  std::vector<spline::Extremum>& found = options.extremaFound.emplace();
  found.reserve(extrema.size());
  for (const ExtremumRow& row : extrema) {
    found.push_back({row.x, row.y, row.maximum});
  }
  const spline::Curve curve = spline::detail::curveWith(
      std::vector<spline::Point>(points.begin(), points.end()), coefficients, std::move(method));
  return spline::svgText(curve, options);
}

namespace {

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now; false, with errno set, if the close reports a lost write.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The folder part of file, with its last '/', or "" for a file in the current folder.
std::string folderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string replaceFile(const std::string& file, std::string_view text) {
  // A name of its own beside file: the process's id and a count, tried until one is new.
  // The mode 0666 less the umask, as for any file the program creates.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folderOf(file) + ".spline-report-plot." + std::to_string(::getpid()) + '.' +
                std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      return std::strerror(errno);
    }
  }
  Descriptor out(fd);
  if (!writeAll(out.get(), text) || !out.close() ||
      std::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::strerror(error);
  }
  return {};
}

}  // namespace app
