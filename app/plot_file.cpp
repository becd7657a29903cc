#include "plot_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/time_format.hpp"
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

void useTimeAxis(spline::SvgOptions& options) {
  options.xLabel = [](double x) {
    std::string text = spline::platform::timeText(x);
    constexpr std::string_view kMidnight = "T00:00:00Z";
    constexpr std::string_view kWholeMinute = ":00Z";
    if (text.ends_with(kMidnight)) {
      text.resize(text.size() - kMidnight.size());
    } else if (text.ends_with(kWholeMinute) && text.size() == kMidnight.size() + 10) {
      text.replace(text.size() - kWholeMinute.size(), kWholeMinute.size(), "Z");
    }
    return text;
  };
  options.xTicks = [](double low, double high) {
    constexpr int kMostTicks = 6;
    constexpr double kDay = 86400.0;
    // Steps in seconds, from a second to a week; below, 1, 2 or 5 times a power of ten of
    // seconds; beyond, 1, 2, 2.5 or 5 times a power of ten of days (no step more than
    // twice the one before, so that there are at least three ticks).
    constexpr std::array<double, 20> kSteps{1,     2,     5,     10,       15,       30,      60,
                                            120,   300,   600,   900,      1800,     3600,    7200,
                                            10800, 21600, 43200, 1 * kDay, 2 * kDay, 7 * kDay};
    const double span = high - low;
    double step = 0.0;
    if (span / kSteps.front() < kMostTicks) {
      step = 1.0;
      while (span / (step / 10.0) <= kMostTicks && step > 1e-9) {
        step /= 10.0;
      }
    }
    for (const double s : kSteps) {
      if (step == 0.0 && span / s <= kMostTicks) {
        step = s;
      }
    }
    for (double days = 10.0; step == 0.0; days *= 10.0) {
      for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (step == 0.0 && span / (factor * days * kDay) <= kMostTicks) {
          step = factor * days * kDay;
        }
      }
    }
    // Steps of a second and more are whole multiples of their step since 1970; a fraction of
    // a second is counted from the whole second before low, origin + k * step, so that the
    // product stays small and the tick is the double nearest to its decimal.
    const double origin = step < 1.0 ? std::floor(low) : 0.0;
    std::vector<double> ticks;
    for (double k = std::ceil((low - origin) / step); origin + k * step <= high; k += 1.0) {
      const double x = origin + k * step;
      ticks.push_back(x == 0.0 ? 0.0 : x);
    }
    return ticks;
  };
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

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string replaceFile(const std::string& file, std::string_view text) {
  // Through a symbolic link, the file it names is replaced, and the link stays.
  std::string target = file;
  struct stat link {};
  if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
      return std::strerror(errno);
    }
    target = resolved.get();
  }
  // Only a regular file is replaced (not a device, a pipe or a folder), and it keeps its
  // permissions.
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return "not a regular file";
  }
  // A name of its own beside the file: the process's id and a count, tried until one is new.
  // The mode 0666 less the umask, as for any file the program creates, or the file's own.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folderOf(target) + ".spline-report-plot." + std::to_string(::getpid()) + '.' +
                std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      return std::strerror(errno);
    }
  }
  Descriptor out(fd);
  if ((exists && ::fchmod(out.get(), existing.st_mode & 07777) != 0) ||
      !writeAll(out.get(), text) || !out.close() ||
      std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::strerror(error);
  }
  return {};
}

}  // namespace app
