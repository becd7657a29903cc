#include "run.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "input/read_points.hpp"
#include "input_points.hpp"
#include "options.hpp"
#include "platform/number_format.hpp"
#include "platform/output.hpp"
#include "platform/parallel.hpp"
#include "report.hpp"
#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"

namespace app {
namespace {

constexpr const char* kProgram = "spline-report";
// Below this many rows a report is written faster than threads start.
constexpr std::int64_t kRowsForThreads = 1 << 14;

enum ExitStatus { kSuccess = 0, kFailure = 1, kUsage = 2 };

// A refusal: the message to show, without the program's name, and the exit status.
struct Refusal {
  std::string message;
  int status = kFailure;
};

// The name of an input as messages give it.
std::string displayName(const std::string& file) { return file == "-" ? "standard input" : file; }

Refusal inputRefusal(const std::string& file, const input::InputError& error) {
  std::string where = displayName(file);
  if (error.line() > 0) {
    where += ':' + std::to_string(error.line());
  }
  return {where + ": " + error.what()};
}

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens file for reading, or hands out standard input for "-"; the reader then owns only
// a stream it opened.
std::FILE* openInput(const std::string& file, File& owner) {
  if (file == "-") {
    return stdin;
  }
  errno = 0;
  owner.reset(std::fopen(file.c_str(), "rb"));
  if (!owner) {
    throw Refusal{displayName(file) + ": " + std::strerror(errno)};
  }
  return owner.get();
}

// How the inputs are read: as the options say, on the run's threads.
input::ReadOptions readOptions(const Options& options, int threads) {
  input::ReadOptions reading = options.reading;
  reading.threads = threads;
  return reading;
}

std::vector<spline::Point> readPointsOf(const std::string& file, const Options& options,
                                        int threads) {
  File owner;
  std::FILE* stream = openInput(file, owner);
  try {
    return input::readPoints(stream, spline::minPointCount(options.ends),
                             readOptions(options, threads));
  } catch (const input::InputError& error) {
    throw inputRefusal(file, error);
  }
}

std::string rangeReason(double x, std::span<const spline::Point> points) {
  return "x = " + spline::platform::exactText(x) + " is outside the points' range [" +
         spline::platform::exactText(points.front().x) + ", " +
         spline::platform::exactText(points.back().x) + "]";
}

bool inRange(double x, std::span<const spline::Point> points) {
  return x >= points.front().x && x <= points.back().x;
}

// The x values to evaluate at: --at's, then --at-file's, each checked against the range.
std::vector<double> evaluationValues(const Options& options, std::span<const spline::Point> points,
                                     int threads) {
  for (const double x : options.at) {
    if (!inRange(x, points)) {
      throw Refusal{"--at: " + rangeReason(x, points), kUsage};
    }
  }
  std::vector<double> values = options.at;
  if (options.atFile.has_value()) {
    File owner;
    std::FILE* stream = openInput(*options.atFile, owner);
    try {
      const std::vector<double> more = input::readValues(
          stream,
          [&](double x) { return inRange(x, points) ? std::string() : rangeReason(x, points); },
          readOptions(options, threads));
      values.insert(values.end(), more.begin(), more.end());
    } catch (const input::InputError& error) {
      throw inputRefusal(*options.atFile, error);
    }
  }
  return values;
}

std::string nonFiniteReason(const spline::NonFinite& found, std::span<const spline::Point> points) {
  const auto k = static_cast<std::size_t>(found.segment);
  return "the curve leaves the range of double between x = " +
         spline::platform::exactText(points[k].x) +
         " and x = " + spline::platform::exactText(points[k + 1].x) + " (" + found.quantity +
         " is " + spline::platform::exactText(found.value) + ")";
}

int writeHelp() {
  return spline::platform::writeStandardOutput(usageText(), kProgram) ? kSuccess : kFailure;
}

int writeVersion() {
  return spline::platform::writeStandardOutput(
             std::string(kProgram) + " " SPLINE_REPORT_VERSION "\n", kProgram)
             ? kSuccess
             : kFailure;
}

int report(const Options& options) {
  // The one thread count of the run, for every stage; the report does not depend on it.
  const int threads = options.threads.value_or(spline::platform::availableThreads());
  // The input, read and checked whole before the first byte of the report.
  std::vector<spline::Point> points;
  const std::string source = options.file.value_or("");
  if (options.file.has_value()) {
    points = readPointsOf(source, options, threads);
    if (points.size() > static_cast<std::size_t>(INT_MAX)) {
      throw Refusal{displayName(source) + ": too many points, " + std::to_string(points.size())};
    }
  } else {
    points.assign(kInputPoints.begin(), kInputPoints.end());
  }
  const std::vector<double> at = evaluationValues(options, points, threads);
  for (const Options::Interval& interval : options.integrals) {
    for (const double x : {interval.a, interval.b}) {
      if (!inRange(x, points)) {
        throw Refusal{"--integral: " + rangeReason(x, points), kUsage};
      }
    }
  }
  const std::string name = options.file.has_value() ? displayName(source) : "built-in points";
  if (!spline::endsMeet(points, options.ends)) {
    throw Refusal{name + ": periodic ends need the first and the last y equal, got y = " +
                  spline::platform::exactText(points.front().y) +
                  " and y = " + spline::platform::exactText(points.back().y)};
  }

  spline::CubicSpline curve(static_cast<int>(points.size()));
  // The built-in points with the default ends keep the dense elimination; anything else
  // takes the O(n) one, which gives the same bits.
  const bool dense =
      !options.file.has_value() && options.ends.kind() == spline::Ends::Kind::straightLast;
  spline::computeCoefficients(curve, points, options.ends,
                              dense ? spline::Solver::dense : spline::Solver::tridiagonal, threads);
  if (const auto found = spline::findNonFinite(curve, points, options.samplesPerSegment, threads)) {
    throw Refusal{name + ": " + nonFiniteReason(*found, points)};
  }
  std::vector<double> atY(at.size());
  std::vector<double> atDy(options.derivatives ? at.size() : 0);
  std::vector<double> atD2y(atDy.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    atY[i] = spline::evaluate(curve, points, at[i]);
    bool finite = std::isfinite(atY[i]);
    if (options.derivatives) {
      atDy[i] = spline::evaluateSlope(curve, points, at[i]);
      atD2y[i] = spline::evaluateSecondDerivative(curve, points, at[i]);
      finite = finite && std::isfinite(atDy[i]) && std::isfinite(atD2y[i]);
    }
    if (!finite) {
      throw Refusal{name + ": the curve leaves the range of double at x = " +
                    spline::platform::exactText(at[i])};
    }
  }
  std::vector<IntegralRow> integrals;
  for (const Options::Interval& interval : options.integrals) {
    const double area = spline::integrate(curve, points, interval.a, interval.b);
    if (!std::isfinite(area)) {
      throw Refusal{name + ": the area from x = " + spline::platform::exactText(interval.a) +
                    " to x = " + spline::platform::exactText(interval.b) +
                    " leaves the range of double"};
    }
    integrals.push_back({interval.a, interval.b, area});
  }

  ReportLayout layout{options.printedSections(), options.samplesPerSegment, options.exact, at, atY};
  layout.derivatives = options.derivatives;
  layout.atDy = atDy;
  layout.atD2y = atD2y;
  layout.integrals = integrals;
  const std::int64_t rows =
      static_cast<std::int64_t>(points.size()) * (3 + std::int64_t{options.samplesPerSegment}) +
      static_cast<std::int64_t>(at.size() + integrals.size());
  spline::platform::StandardOutput out(kProgram);
  const bool written = writeReport(
      curve, points, layout, [&](std::string_view text) { return out.write(text); },
      rows < kRowsForThreads ? 1 : threads);
  return written && out.finish() ? kSuccess : kFailure;
}

// Says why the run stops, on standard error, and returns its exit status; a wrong command
// line also gets the hint to --help.
int complain(const Refusal& refusal) {
  std::fprintf(stderr, "%s: %s\n", kProgram, refusal.message.c_str());
  if (refusal.status == kUsage) {
    std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
  }
  return refusal.status;
}

}  // namespace

int run(std::span<const char* const> args) {
  try {
    const Options options = parseOptions(args);
    if (options.help) {
      return writeHelp();
    }
    if (options.version) {
      return writeVersion();
    }
    if (options.file.has_value() || options.changesReport()) {
      return report(options);
    }
  } catch (const UsageError& error) {
    return complain({error.what(), kUsage});
  } catch (const Refusal& refusal) {
    return complain(refusal);
  } catch (const std::bad_alloc&) {
    return complain({"out of memory"});
  } catch (const std::system_error& error) {
    // What the system could not provide (a lock, say; a refused thread only means fewer
    // threads): its reason.
    return complain({error.code().message()});
  }
  // The built-in report, formatted whole and written at once.
  return spline::platform::writeStandardOutput(makeReport(), kProgram) ? kSuccess : kFailure;
}

}  // namespace app
