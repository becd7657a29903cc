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
#include "spline/curve.hpp"
#include "spline/run_curve.hpp"
#include "spline/smoothing.hpp"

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

// The rows of the solve section: for each --solve in the order given, the curve's roots in
// its range (the points' range without one), continued beyond the points by --extrapolate.
std::vector<SolveRow> solveRows(const spline::Curve& curve, const Options& options) {
  std::vector<SolveRow> rows;
  for (const Options::Level& level : options.solves) {
    const double lo = level.within.has_value() ? level.within->a : curve.xMin();
    const double hi = level.within.has_value() ? level.within->b : curve.xMax();
    for (const spline::Root& root : curve.solve(level.y, lo, hi, options.extrapolate)) {
      rows.push_back({root, level.y});
    }
  }
  return rows;
}

// How the run's refusals name its input and write an x: a date with --time, else the number
// that reads back as itself. Made once for the run, and used by every refusal that names an x.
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

Messages messagesOf(const Options& options, const Input& input) {
  return {input.name,
          options.reading.time ? spline::platform::timeText : spline::platform::exactText};
}

Questions askedQuestions(const Options& options, std::span<const spline::Point> points,
                         const Messages& messages, const spline::platform::Resources& resources) {
  const Messages::XText xText = messages.xText;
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

Answers answer(const spline::Curve& curve, const Messages& messages, const Questions& questions,
               bool derivatives, spline::Extrapolate how) {
  Answers answers;
  try {
    spline::Evaluation values = curve.evaluate(questions.at, derivatives, how);
    answers.y = std::move(values.y);
    answers.dy = std::move(values.dy);
    answers.d2y = std::move(values.d2y);
  } catch (const spline::NotFinite& error) {
    throw messages.leavesDoubleAt(error.x());
  }
  for (std::size_t i = 0; i < questions.at.size(); ++i) {
    const double x = questions.at[i];
    if (!(curve.xMin() <= x && x <= curve.xMax())) {
      answers.beyond.resize(questions.at.size(), 0);
      answers.beyond[i] = 1;
    }
  }
  for (const Options::Interval& interval : questions.integrals) {
    try {
      answers.integrals.push_back(
          {interval.a, interval.b, curve.finiteIntegral(interval.a, interval.b, how)});
    } catch (const spline::NotFinite&) {
      throw Refusal{messages.input + ": the area from x = " + messages.x(interval.a) +
                    " to x = " + messages.x(interval.b) + " leaves the range of double"};
    }
  }
  return answers;
}

// The rows of --grid and --every over the points' range, in that order.
std::vector<EvenRows> evenRows(const Options& options, std::span<const spline::Point> points,
                               const Messages& messages) {
  std::vector<EvenRows> rows;
  const double first = points.front().x;
  const double last = points.back().x;
  if (options.grid.has_value()) {
    const std::optional<EvenRows> grid = gridOver(first, last, *options.grid);
    if (!grid.has_value()) {
      throw Refusal{"--grid: the points' range from x = " + messages.x(first) +
                        " to x = " + messages.x(last) + " is wider than the largest double",
                    kUsage};
    }
    rows.push_back(*grid);
  }
  if (options.every.has_value()) {
    const std::optional<EvenRows> every = everyOver(first, last, *options.every, kMaxEvenValues);
    if (!every.has_value()) {
      throw Refusal{"--every: a step of " + spline::platform::exactText(*options.every) +
                        " makes more than " + std::to_string(kMaxEvenValues) +
                        " x values from x = " + messages.x(first) + " to x = " + messages.x(last),
                    kUsage};
    }
    rows.push_back(*every);
  }
  return rows;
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

// The curve of a run: a smoothing fit (the curve with what the fit chose), or a curve
// through the points.
struct Built {
  std::optional<spline::SmoothedCurve> smoothing;
  std::optional<spline::Curve> through;

  [[nodiscard]] const spline::Curve& curve() const {
    return smoothing.has_value() ? smoothing->curve : *through;
  }
};

// Without --ties (or --smooth) the input's points become the curve's, moved, not copied,
// and input.points is left empty.
Built build(const Options& options, Input& input, const spline::platform::Resources& resources) {
  using spline::detail::RunCurves;
  try {
    if (options.smooth.has_value()) {
      return {RunCurves::smoothed(input.points, input.weights, *options.smooth,
                                  options.samplesPerSegment, resources),
              std::nullopt};
    }
    std::vector<spline::Point> points;
    if (options.ties == spline::Ties::refuse) {
      points = std::move(input.points);
      input.points.clear();
    } else {
      points = input.points;  // the data, which the input section shows beside the merged
    }
    return {std::nullopt,
            RunCurves::curve(std::move(points), options.curveMethod(input.slopes), options.ties,
                             input.solver, options.samplesPerSegment, resources)};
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
  Input input =
      options.file.has_value() ? fileInput(*options.file, options, resources) : builtInInput();
  const Built built = build(options, input, resources);
  const spline::Curve& curve = built.curve();
  const std::span<const spline::Point> points = curve.points();
  const Messages messages = messagesOf(options, input);
  const Questions questions = askedQuestions(options, points, messages, resources);
  const Answers answers =
      answer(curve, messages, questions, options.derivatives, options.extrapolate);
  const std::vector<EvenRows> even = evenRows(options, points, messages);
  try {
    curve.checkFinite(even, options.derivatives);
  } catch (const spline::NotFinite& error) {
    throw messages.leavesDoubleAt(error.x());
  }
  // The input section's points are the data when the curve's are not (a smoothing fit's
  // values, or points merged by --ties); the curve's own were moved out of the input.
  const bool ownPoints = !built.smoothing.has_value() &&
                         (input.points.empty() || points.size() == input.points.size());

  ReportLayout layout{options.printedSections(), options.samplesPerSegment, options.exact,
                      questions.at, answers.y};
  layout.derivatives = options.derivatives;
  layout.atDy = answers.dy;
  layout.atD2y = answers.d2y;
  layout.integrals = answers.integrals;
  if (!ownPoints) {
    layout.input = input.points;
  }
  if (built.smoothing.has_value()) {
    layout.smoothing = &*built.smoothing;
  }
  layout.beyond = answers.beyond;
  layout.even = even;
  layout.format = options.format;
  layout.time = options.reading.time;
  std::vector<SolveRow> solves;
  std::vector<spline::Extremum> extrema;
  try {
    solves = solveRows(curve, options);
  } catch (const std::invalid_argument& error) {
    throw Refusal{"--solve: " + std::string(error.what()), kUsage};
  }
  // The picture draws a large curve from its extrema, found here on the run's threads.
  if (options.extrema || options.plot.has_value()) {
    extrema = curve.extrema();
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
    if (!ownPoints) {
      picture.points = input.points;  // the data, not the smoothed or merged values
    }
    std::string text;
    try {
      text = plotText(curve, std::move(picture), solves, extrema);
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
      curve, layout, [&](std::string_view text) { return out.write(text); },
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
