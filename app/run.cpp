#include "run.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "even_rows.hpp"
#include "input/read_points.hpp"
#include "input_points.hpp"
#include "options.hpp"
#include "platform/escape.hpp"
#include "platform/file_replacement.hpp"
#include "platform/number_format.hpp"
#include "platform/output.hpp"
#include "platform/parallel.hpp"
#include "platform/time_format.hpp"
#include "plot_file.hpp"
#include "report.hpp"
#include "report_writer.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/extrapolation.hpp"
#include "spline/interpolate.hpp"
#include "spline/roots.hpp"
#include "spline/smoothing_fit.hpp"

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

// A file's name as messages give it: a control character (a newline, say) as \xNN, so
// that a message stays one line.
std::string printableName(std::string_view file) {
  std::string out;
  for (const char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      spline::platform::appendByteEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

// The name of an input as messages give it.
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

// The points of the run, where they came from, and how their system is solved.
struct Input {
  std::vector<spline::Point> points;
  std::vector<double> slopes;   // each point's, for --method hermite
  std::vector<double> weights;  // each point's, for --smooth with --weights; empty for all 1
  std::string name;             // as messages give it
  spline::Solver solver = spline::Solver::tridiagonal;
};

// The built-in points are solved by the dense elimination, as the report without arguments
// solves them; for any other points the O(n) elimination gives the same bits.
Input builtInInput() {
  return {
      {kInputPoints.begin(), kInputPoints.end()}, {}, {}, "built-in points", spline::Solver::dense};
}

Input fileInput(const std::string& file, const Options& options,
                const spline::platform::Resources& resources) {
  File owner;
  std::FILE* stream = openInput(file, owner);
  try {
    if (options.reading.slopes.has_value()) {
      input::PointsWithSlopes read =
          input::readPointsWithSlopes(stream, options.reading, resources);
      return {std::move(read.points), std::move(read.slopes), {}, displayName(file)};
    }
    if (options.reading.weights.has_value()) {
      input::PointsWithWeights read =
          input::readPointsWithWeights(stream, options.reading, resources);
      return {std::move(read.points), {}, std::move(read.weights), displayName(file)};
    }
    return {input::readPoints(stream, options.reading, resources), {}, {}, displayName(file)};
  } catch (const input::InputError& error) {
    throw inputRefusal(file, error);
  }
}

// What the run asks of the curve, each x checked against the points' range: the x values
// to evaluate at (--at's, then --at-file's) and the intervals to integrate over.
struct Questions {
  std::vector<double> at;
  std::vector<Options::Interval> integrals;
};

// The rows of the solve section: for each --solve in the order given, every x in its range
// where the curve equals its y, in increasing x. Within the points the roots are the curve's;
// beyond them, where --extrapolate allows a range beyond, the continuation's.
std::vector<SolveRow> solveRows(const spline::CubicSpline& curve,
                                std::span<const spline::Point> points, const Options& options,
                                const spline::platform::Resources& resources) {
  std::vector<SolveRow> rows;
  const double first = points.front().x;
  const double last = points.back().x;
  for (const Options::Level& level : options.solves) {
    const double lo = level.within.has_value() ? level.within->a : first;
    const double hi = level.within.has_value() ? level.within->b : last;
    std::vector<spline::detail::Crossing> found;
    const auto take = [&](const std::vector<spline::detail::Crossing>& more) {
      for (const spline::detail::Crossing& root : more) {
        if (found.empty() || root.x > found.back().x) {
          found.push_back(root);
        } else if (root.constantSegment) {
          found.back().constantSegment = true;
        }
      }
    };
    if (lo < first) {
      take(spline::detail::findRootsBeyond(curve, points, level.y, lo, std::min(hi, first),
                                           options.extrapolate));
    }
    if (hi > first && lo < last) {
      // The roots within the points and within [lo, hi]; a constant stretch that goes on
      // beyond lo or hi ends there.
      const std::vector<spline::detail::Crossing> inside =
          spline::detail::findRoots(curve, points, level.y, resources);
      std::vector<spline::detail::Crossing> kept;
      for (std::size_t i = 0; i < inside.size(); ++i) {
        spline::detail::Crossing root = inside[i];
        const bool stretchGoesOn =
            root.constantSegment && i + 1 < inside.size() && inside[i + 1].constantSegment;
        if (root.x < lo && stretchGoesOn && inside[i + 1].x > lo) {
          root.x = lo;
        } else if (root.x > hi && root.constantSegment && !kept.empty() &&
                   kept.back().constantSegment && kept.back().x < hi) {
          root.x = hi;
        }
        if (root.x >= lo && root.x <= hi) {
          kept.push_back(root);
        }
      }
      take(kept);
    }
    if (hi > last) {
      take(spline::detail::findRootsBeyond(curve, points, level.y, std::max(lo, last), hi,
                                           options.extrapolate));
    }
    for (const spline::detail::Crossing& root : found) {
      rows.push_back({level.y, root.x, root.constantSegment});
    }
  }
  return rows;
}

// How messages write an x: a date with --time, else the number that reads back as itself.
using XText = std::string (*)(double);
XText xTextOf(const Options& options) {
  return options.reading.time ? spline::platform::timeText : spline::platform::exactText;
}

Questions askedQuestions(const Options& options, std::span<const spline::Point> points,
                         const spline::platform::Resources& resources) {
  const XText xText = xTextOf(options);
  // Beyond the points, an x is refused unless --extrapolate says what the curve is there.
  const bool refuseBeyond = options.extrapolate.kind() == spline::Extrapolate::Kind::refuse;
  const auto allowed = [&](double x) {
    return !refuseBeyond || spline::detail::inRange(x, points);
  };
  const auto checkOption = [&](const char* option, double x) {
    if (!allowed(x)) {
      throw Refusal{
          std::string(option) + ": " + spline::detail::outsideRangeReason(x, points, "x", xText),
          kUsage};
    }
  };
  Questions questions{options.at, options.integrals};
  for (const double x : options.at) {
    checkOption("--at", x);
  }
  if (options.atFile.has_value()) {
    File owner;
    std::FILE* stream = openInput(*options.atFile, owner);
    try {
      const std::vector<double> more = input::readValues(
          stream,
          [&](double x) {
            return allowed(x) ? std::string()
                              : spline::detail::outsideRangeReason(x, points, "x", xText);
          },
          options.reading, resources);
      questions.at.insert(questions.at.end(), more.begin(), more.end());
    } catch (const input::InputError& error) {
      throw inputRefusal(*options.atFile, error);
    }
  }
  for (const Options::Interval& interval : options.integrals) {
    checkOption("--integral", interval.a);
    checkOption("--integral", interval.b);
  }
  for (const Options::Level& level : options.solves) {
    if (level.within.has_value()) {
      checkOption("--solve", level.within->a);
      checkOption("--solve", level.within->b);
    }
  }
  return questions;
}

// The curve's answers to the questions: values (and slopes and second derivatives) at the
// x values, and areas. A value beyond the range of double is refused, naming the input.
struct Answers {
  std::vector<double> y;
  std::vector<double> dy;
  std::vector<double> d2y;
  std::vector<char> beyond;  // for each x, whether it lies beyond the points; empty for none
  std::vector<IntegralRow> integrals;
};

Answers answer(const spline::CubicSpline& curve, std::span<const spline::Point> points,
               const std::string& name, const Questions& questions, bool derivatives,
               spline::Extrapolate how, XText xText) {
  const std::size_t count = questions.at.size();
  Answers answers{std::vector<double>(count),
                  std::vector<double>(derivatives ? count : 0),
                  std::vector<double>(derivatives ? count : 0),
                  {},
                  {}};
  for (std::size_t i = 0; i < count; ++i) {
    const double x = questions.at[i];
    if (!spline::detail::inRange(x, points)) {
      answers.beyond.resize(count, 0);
      answers.beyond[i] = 1;
    }
    answers.y[i] = spline::valueWith(curve, points, x, how);
    bool finite = std::isfinite(answers.y[i]);
    if (derivatives) {
      answers.dy[i] = spline::slopeWith(curve, points, x, how);
      answers.d2y[i] = spline::secondDerivativeWith(curve, points, x, how);
      finite = finite && std::isfinite(answers.dy[i]) && std::isfinite(answers.d2y[i]);
    }
    if (!finite) {
      throw Refusal{name + ": the curve leaves the range of double at x = " + xText(x)};
    }
  }
  for (const Options::Interval& interval : questions.integrals) {
    const double area = spline::areaWith(curve, points, interval.a, interval.b, how);
    if (!std::isfinite(area)) {
      throw Refusal{name + ": the area from x = " + xText(interval.a) +
                    " to x = " + xText(interval.b) + " leaves the range of double"};
    }
    answers.integrals.push_back({interval.a, interval.b, area});
  }
  return answers;
}

// The rows of --grid and --every over the points' range, in that order.
std::vector<EvenRows> evenRows(const Options& options, std::span<const spline::Point> points) {
  std::vector<EvenRows> rows;
  const double first = points.front().x;
  const double last = points.back().x;
  if (options.grid.has_value()) {
    const std::optional<EvenRows> grid = gridOver(first, last, *options.grid);
    if (!grid.has_value()) {
      throw Refusal{"--grid: the points' range from x = " + spline::platform::exactText(first) +
                        " to x = " + spline::platform::exactText(last) +
                        " is wider than the largest double",
                    kUsage};
    }
    rows.push_back(*grid);
  }
  if (options.every.has_value()) {
    const std::optional<EvenRows> every = everyOver(first, last, *options.every, kMaxEvenValues);
    if (!every.has_value()) {
      throw Refusal{"--every: a step of " + spline::platform::exactText(*options.every) +
                        " makes more than " + std::to_string(kMaxEvenValues) +
                        " x values from x = " + spline::platform::exactText(first) +
                        " to x = " + spline::platform::exactText(last),
                    kUsage};
    }
    rows.push_back(*every);
  }
  return rows;
}

// The curve's values (and slopes and second derivatives) at the even rows' x are finite.
// Each segment's are bounded by |a| w^3 + |b| w^2 + |c| w + |d| (and 3 |a| w^2 + 2 |b| w + |c|,
// 6 |a| w + 2 |b|) for its width w; only when a bound is near the largest double are the
// rows' values computed here, one by one, and the first that is not finite refused as an
// --at value is.
void checkEvenRows(const spline::CubicSpline& curve, std::span<const spline::Point> points,
                   std::span<const EvenRows> even, bool derivatives, const std::string& name) {
  constexpr double kSafe = 1e300;
  bool safe = true;
  for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(curve.pointCount) && safe; ++k) {
    const double w = points[k + 1].x - points[k].x;
    const double a = std::abs(curve.a[k]);
    const double b = std::abs(curve.b[k]);
    const double c = std::abs(curve.c[k]);
    const double value = ((a * w) * w) * w + (b * w) * w + c * w + std::abs(curve.d[k]);
    const double slope = ((a * 3) * w) * w + (b * 2) * w + c;
    const double second = (a * 6) * w + b * 2;
    safe = value < kSafe && (!derivatives || (slope < kSafe && second < kSafe));
  }
  if (safe) {
    return;
  }
  for (const EvenRows& rows : even) {
    for (std::int64_t i = 0; i < rows.count; ++i) {
      const double x = rows.x(i);
      bool finite = std::isfinite(spline::evaluate(curve, points, x));
      if (derivatives) {
        finite = finite && std::isfinite(spline::evaluateSlope(curve, points, x)) &&
                 std::isfinite(spline::evaluateSecondDerivative(curve, points, x));
      }
      if (!finite) {
        throw Refusal{name + ": the curve leaves the range of double at x = " +
                      spline::platform::exactText(x)};
      }
    }
  }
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

// The curve of a run, the method that made it, and the points it goes through when they
// are not the input's: a smoothing fit's values at the distinct x, and what the fit chose,
// or the points merged by --ties when any were.
struct Built {
  std::unique_ptr<spline::CubicSpline> curve;
  spline::Method method = spline::Method::spline(spline::Ends::natural());  // a fit's
  std::vector<spline::Point> fitted;
  SmoothingRows smoothing;
};

Built build(const Options& options, const Input& input,
            const spline::platform::Resources& resources) {
  Built built;
  try {
    if (options.smooth.has_value()) {
      const spline::detail::MergedPoints merged =
          spline::detail::mergeTies(input.points, input.weights, {}, spline::Ties::mean);
      spline::detail::SmoothingFit fit = spline::detail::fitSmoothing(
          merged, *options.smooth, options.samplesPerSegment, resources);
      built.curve = std::move(fit.curve);
      built.fitted = std::move(fit.fitted);
      built.smoothing = {fit.lambda, fit.degreesOfFreedom, fit.gcv, fit.rss,
                         static_cast<std::int64_t>(merged.merged)};
      return built;
    }
    built.method = options.curveMethod(input.slopes);
    // Without --ties the input's points are the curve's, and are not copied.
    if (options.ties != spline::Ties::refuse) {
      spline::detail::TiedPoints tied =
          spline::detail::tiedPoints(input.points, built.method, options.ties);
      built.method = std::move(tied.method);
      if (tied.merged > 0) {
        built.fitted = std::move(tied.points);
      }
    }
    const std::span<const spline::Point> points =
        built.fitted.empty() ? std::span<const spline::Point>(input.points) : built.fitted;
    spline::detail::checkPoints(points, built.method);
    built.curve = spline::detail::solveCurve(points, built.method, input.solver,
                                             options.samplesPerSegment, resources);
    return built;
  } catch (const std::invalid_argument& error) {  // spline::InvalidPoints among them
    throw Refusal{input.name + ": " + error.what()};
  }
}

// The picture never takes the place of what the run reads (a file named, or standard input
// when the points or --at-file come from it) or of where the report goes (standard output):
// the same file, whatever the names or links that lead to it. Only a regular file is ever
// replaced; any other is refused when the picture is written.
void checkPictureFile(const std::string& picture, const Options& options) {
  using spline::platform::FileIdentity;
  using spline::platform::identityOf;
  using spline::platform::StandardStream;
  const std::optional<FileIdentity> written = spline::platform::regularFileIdentity(picture);
  if (!written.has_value()) {
    return;
  }
  const auto read = [](const std::optional<std::string>& file) -> std::optional<FileIdentity> {
    if (!file.has_value()) {
      return std::nullopt;
    }
    return *file == "-" ? identityOf(StandardStream::input)
                        : spline::platform::regularFileIdentity(*file);
  };
  const std::array<std::pair<std::optional<FileIdentity>, std::string_view>, 3> others{{
      {read(options.file), "of the points"},
      {read(options.atFile), "of --at-file"},
      {identityOf(StandardStream::output), "of the report"},
  }};
  for (const auto& [other, what] : others) {
    if (other == written) {
      throw Refusal{"--plot: " + printableName(picture) + " is the file " + std::string(what) +
                        ", which the picture would replace",
                    kUsage};
    }
  }
}

// Read the input, build the curve, answer the questions, write the report: everything is
// checked before the first byte of the report.
int report(const Options& options, const spline::platform::Resources& resources) {
  if (options.plot.has_value()) {
    checkPictureFile(*options.plot, options);
  }
  const Input input =
      options.file.has_value() ? fileInput(*options.file, options, resources) : builtInInput();
  const Built built = build(options, input, resources);
  const std::span<const spline::Point> points =
      built.fitted.empty() ? std::span<const spline::Point>(input.points) : built.fitted;
  const Questions questions = askedQuestions(options, points, resources);
  const Answers answers = answer(*built.curve, points, input.name, questions, options.derivatives,
                                 options.extrapolate, xTextOf(options));
  const std::vector<EvenRows> even = evenRows(options, points);
  checkEvenRows(*built.curve, points, even, options.derivatives, input.name);

  ReportLayout layout{options.printedSections(), options.samplesPerSegment, options.exact,
                      questions.at, answers.y};
  layout.derivatives = options.derivatives;
  layout.atDy = answers.dy;
  layout.atD2y = answers.d2y;
  layout.integrals = answers.integrals;
  layout.input = input.points;
  layout.smoothing = built.smoothing;
  layout.beyond = answers.beyond;
  layout.even = even;
  layout.format = options.format;
  layout.time = options.reading.time;
  std::vector<SolveRow> solves;
  std::vector<ExtremumRow> extrema;
  try {
    solves = solveRows(*built.curve, points, options, resources);
  } catch (const std::invalid_argument& error) {
    throw Refusal{"--solve: " + std::string(error.what()), kUsage};
  }
  // The picture draws a large curve from its extrema, found here on the run's threads.
  if (options.extrema || options.plot.has_value()) {
    for (const spline::detail::Turn& turn :
         spline::detail::findExtrema(*built.curve, points, resources)) {
      extrema.push_back({turn.x, turn.y, turn.maximum});
    }
  }
  layout.solves = solves;
  if (options.extrema) {
    layout.extrema = extrema;
  }
  if (options.plot.has_value()) {
    // The picture, whole, before the report's first byte; the same curve as the report's.
    spline::SvgOptions picture;
    picture.title = input.name;
    if (options.reading.time) {
      useTimeAxis(picture);
    }
    picture.extrapolate = options.extrapolate;
    picture.at = questions.at;
    picture.extrema = options.extrema;
    if (!built.fitted.empty()) {
      picture.points = input.points;  // the data, not the smoothed or merged values
    }
    std::string text;
    try {
      text = plotText(*built.curve, points, built.method, std::move(picture), solves, extrema);
    } catch (const std::invalid_argument& error) {  // an axis wider than the doubles
      throw Refusal{printableName(*options.plot) + ": " + error.what()};
    }
    const std::string failure = spline::platform::replaceFile(*options.plot, text);
    if (!failure.empty()) {
      throw Refusal{printableName(*options.plot) + ": " + failure};
    }
  }
  std::int64_t rows =
      static_cast<std::int64_t>(points.size()) * (3 + std::int64_t{options.samplesPerSegment}) +
      static_cast<std::int64_t>(questions.at.size() + answers.integrals.size() + solves.size() +
                                extrema.size());
  for (const EvenRows& part : even) {
    rows += part.count;
  }
  spline::platform::StandardOutput out(kProgram);
  const bool written = writeReport(
      *built.curve, points, layout, [&](std::string_view text) { return out.write(text); },
      rows < kRowsForThreads ? spline::platform::Resources() : resources);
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

int run(std::span<const char* const> args) { return run(args, {}); }

int run(std::span<const char* const> args,
        const spline::platform::Resources::StartHook& startHook) {
  try {
    const Options options = parseOptions(args);
    if (options.help) {
      return writeHelp();
    }
    if (options.version) {
      return writeVersion();
    }
    if (options.file.has_value() || options.changesReport()) {
      // The one thread count of the run, for every stage; the report does not depend on it.
      const spline::platform::Resources resources(
          options.threads.value_or(spline::platform::availableThreads()), startHook);
      return report(options, resources);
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
