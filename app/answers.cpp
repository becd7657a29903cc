#include "answers.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/read_points.hpp"
#include "input_points.hpp"
#include "platform/file_replacement.hpp"
#include "platform/number_format.hpp"
#include "platform/output.hpp"
#include "platform/time_format.hpp"
#include "spline/build.hpp"
#include "spline/methods.hpp"
#include "spline/run_curve.hpp"

namespace app {
namespace {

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
  std::array<std::string, 2> columnNames;  // the header's names of x and y
};

// The built-in points are solved by the dense elimination, as the report without arguments
// solves them; for any other points the O(n) elimination gives the same bits.
Input builtInInput() {
  return {{kInputPoints.begin(), kInputPoints.end()},
          {},
          {},
          "built-in points",
          spline::Solver::dense,
          {}};
}

Input fileInput(const std::string& file, const Options& options,
                const spline::platform::Resources& resources) {
  File owner;
  std::FILE* stream = openInput(file, owner);
  std::array<std::string, 2> names;
  input::ReadOptions reading = options.reading;
  reading.columnNames = &names;
  try {
    Input read;
    if (reading.slopes.has_value()) {
      input::PointsWithSlopes withSlopes = input::readPointsWithSlopes(stream, reading, resources);
      read.points = std::move(withSlopes.points);
      read.slopes = std::move(withSlopes.slopes);
    } else if (reading.weights.has_value()) {
      input::PointsWithWeights withWeights =
          input::readPointsWithWeights(stream, reading, resources);
      read.points = std::move(withWeights.points);
      read.weights = std::move(withWeights.weights);
    } else {
      read.points = input::readPoints(stream, reading, resources);
    }
    read.name = displayName(file);
    read.columnNames = std::move(names);
    return read;
  } catch (const input::InputError& error) {
    throw inputRefusal(file, error);
  }
}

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

// What the run asks of the curve, each x checked against the points' range: the x values
// to evaluate at (--at's, then --at-file's) and the intervals to integrate over.
struct Questions {
  std::vector<double> at;
  std::vector<Options::Interval> integrals;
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

// The curve's answers to the questions, into run: values (and slopes and second
// derivatives) at the x values, and areas. A value beyond the range of double is refused,
// naming the input.
void answer(const Questions& questions, bool derivatives, spline::Extrapolate how,
            RunAnswers& run) {
  const spline::Curve& curve = run.built.curve();
  try {
    spline::Evaluation values = curve.evaluate(questions.at, derivatives, how);
    run.y = std::move(values.y);
    run.dy = std::move(values.dy);
    run.d2y = std::move(values.d2y);
  } catch (const spline::NotFinite& error) {
    throw run.messages.leavesDoubleAt(error.x());
  }
  for (std::size_t i = 0; i < questions.at.size(); ++i) {
    const double x = questions.at[i];
    if (!(curve.xMin() <= x && x <= curve.xMax())) {
      run.beyond.resize(questions.at.size(), 0);
      run.beyond[i] = 1;
    }
  }
  for (const Options::Interval& interval : questions.integrals) {
    try {
      run.integrals.push_back(
          {interval.a, interval.b, curve.finiteIntegral(interval.a, interval.b, how)});
    } catch (const spline::NotFinite&) {
      throw Refusal{run.messages.input + ": the area from x = " + run.messages.x(interval.a) +
                    " to x = " + run.messages.x(interval.b) + " leaves the range of double"};
    }
  }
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
    spline::Method method = options.curveMethod(input.slopes);
    std::vector<spline::Point> points;
    if (options.ties == spline::Ties::refuse && !spline::detail::hasOwnKnots(method)) {
      points = std::move(input.points);
      input.points.clear();
    } else {
      // The data, which the input section shows beside the points merged by --ties or the
      // knots of a method of its own knots (nearest).
      points = input.points;
    }
    return {std::nullopt, RunCurves::curve(std::move(points), std::move(method), options.ties,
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

}  // namespace

RunAnswers answerRun(const Options& options, const spline::platform::Resources& resources) {
  if (options.plot.has_value()) {
    checkPictureFile(*options.plot, options);
  }
  Input input =
      options.file.has_value() ? fileInput(*options.file, options, resources) : builtInInput();
  RunAnswers run;
  run.built = build(options, input, resources);
  run.messages = messagesOf(options, input);
  const spline::Curve& curve = run.built.curve();
  const std::span<const spline::Point> points = curve.points();
  Questions questions = askedQuestions(options, points, run.messages, resources);
  answer(questions, options.derivatives, options.extrapolate, run);
  run.even = evenRows(options, points, run.messages);
  try {
    curve.checkFinite(run.even, options.derivatives);
  } catch (const spline::NotFinite& error) {
    throw run.messages.leavesDoubleAt(error.x());
  }
  try {
    run.solves = solveRows(curve, options);
  } catch (const std::invalid_argument& error) {
    throw Refusal{"--solve: " + std::string(error.what()), kUsage};
  }
  // The picture draws a large curve from its extrema, found here on the run's threads.
  if (options.extrema || options.plot.has_value()) {
    run.extrema = curve.extrema();
  }
  // The input section's points are the data when the curve's are not (a smoothing fit's
  // values, points merged by --ties, or the knots of nearest); the curve's own were moved out
  // of the input.
  const bool ownPoints = !run.built.smoothing.has_value() &&
                         (input.points.empty() || (points.size() == input.points.size() &&
                                                   !spline::detail::hasOwnKnots(curve.method())));
  // The picture's other methods, over the data (as the report's curve is made of them).
  for (const spline::Method::Kind kind : options.alsoDrawn) {
    try {
      run.alsoDrawn.emplace_back(input.points.empty() ? points : std::span(input.points),
                                 options.curveMethod(kind, input.slopes), options.ties);
    } catch (const std::invalid_argument& error) {
      throw Refusal{input.name + ": " + error.what()};
    }
  }
  run.columnNames = input.columnNames;
  if (!ownPoints) {
    run.input = std::move(input.points);
  }
  run.at = std::move(questions.at);
  return run;
}

}  // namespace app
