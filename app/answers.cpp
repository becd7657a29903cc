#include "answers.hpp"

#include <algorithm>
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

#include "input/number.hpp"
#include "input/read_points.hpp"
#include "input/read_series.hpp"
#include "input_points.hpp"
#include "platform/file_replacement.hpp"
#include "platform/number_format.hpp"
#include "platform/output.hpp"
#include "platform/parallel.hpp"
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
  std::string series{};  // with many series, the words that name this one: group 'A'
  std::array<std::string, 2> columnNames{};  // the header's names of x and y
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

// With many series, --at-file is read once, before them (atFile), and each series checks
// its values; with one, it is read here and its lines checked as they are read.
Questions askedQuestions(const Options& options, std::span<const spline::Point> points,
                         const Messages& messages, const std::vector<double>* atFile,
                         const spline::platform::Resources& resources) {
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
  if (atFile != nullptr) {
    for (const double x : *atFile) {
      if (!allowed(x)) {
        throw Refusal{messages.input + ": --at-file " + displayName(*options.atFile) + ": " +
                      spline::detail::outsideRangeReason(x, points, "x", xText)};
      }
    }
    questions.at.insert(questions.at.end(), atFile->begin(), atFile->end());
  } else if (options.atFile.has_value()) {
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
  if (options.everyMonths.has_value()) {
    // From years 0000 to 9999, 120000 months at most: never more than kMaxEvenValues.
    const std::optional<EvenRows> every =
        monthsOver(first, last, *options.everyMonths, kMaxEvenValues);
    if (!every.has_value()) {
      throw Refusal{"--every: " + std::string(*options.everyText) + " makes more than " +
                        std::to_string(kMaxEvenValues) + " x values",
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

// The curve of one series and its answers, all checked.
RunAnswers answerSeries(const Options& options, Input& input, const std::vector<double>* atFile,
                        const spline::platform::Resources& resources) {
  RunAnswers run;
  run.built = build(options, input, resources);
  run.messages = messagesOf(options, input);
  const spline::Curve& curve = run.built.curve();
  const std::span<const spline::Point> points = curve.points();
  Questions questions = askedQuestions(options, points, run.messages, atFile, resources);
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

// The input of many series, read more than once: the file named, or standard input copied
// into a temporary file first.
std::FILE* seekableInput(const std::string& file, File& owner) {
  std::FILE* stream = openInput(file, owner);
  if (stream != stdin && std::ftell(stream) >= 0) {
    return stream;
  }
  File copy(std::tmpfile());
  if (!copy) {
    throw Refusal{displayName(file) + ": " + std::strerror(errno)};
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (std::size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0;) {
    if (std::fwrite(buffer.data(), 1, got, copy.get()) != got) {
      throw Refusal{displayName(file) +
                    ": cannot be copied to a temporary file: " + std::strerror(errno)};
    }
  }
  if (std::ferror(stream) != 0) {
    throw Refusal{displayName(file) + ": " + std::strerror(errno)};
  }
  std::rewind(copy.get());
  owner = std::move(copy);
  return owner.get();
}

// --at-file's values, read once for every series (each series checks them).
std::vector<double> atFileValues(const Options& options,
                                 const spline::platform::Resources& resources) {
  if (!options.atFile.has_value()) {
    return {};
  }
  File owner;
  std::FILE* stream = openInput(*options.atFile, owner);
  try {
    return input::readValues(
        stream, [](double) { return std::string(); }, options.reading, resources);
  } catch (const input::InputError& error) {
    throw inputRefusal(*options.atFile, error);
  }
}

// A y column of a wide input: its field, and the series' name.
struct YSeries {
  input::Column column;
  std::string name;
};

// The y columns of --columns X,Y1,Y2,...: each field listed, each of a range, and for * every
// field of the first line of points that no other use takes (x, both of x joined of two, the
// slopes or weights, the row names, a y listed). A series is named by its header's name, or by
// its field's number.
std::vector<YSeries> ySeriesOf(const Options& options, const input::InputHead& head) {
  const auto fieldOf = [&](const input::Column& column) -> std::optional<std::size_t> {
    if (column.number > 0) {
      return static_cast<std::size_t>(column.number - 1);
    }
    for (std::size_t f = 0; f < head.names.size(); ++f) {
      if (head.names[f] == column.name) {
        return f + head.firstNamed;
      }
    }
    return std::nullopt;
  };
  const auto nameOf = [&](std::size_t field) {
    return field >= head.firstNamed && field - head.firstNamed < head.names.size()
               ? head.names[field - head.firstNamed]
               : std::to_string(field + 1);
  };
  std::vector<std::size_t> taken;
  const auto take = [&](const std::optional<input::Column>& column) {
    if (column.has_value() && !column->isRowNumber()) {
      if (const std::optional<std::size_t> field = fieldOf(*column); field.has_value()) {
        taken.push_back(*field);
      }
    }
  };
  take((*options.reading.columns)[0]);
  take(options.reading.xJoined);
  take(options.reading.slopes);
  take(options.reading.weights);
  for (const input::Column& column : options.slopesList) {
    take(column);
  }
  for (const input::Column& column : options.weightsList) {
    take(column);
  }
  if (head.firstNamed == 1 || (!head.names.empty() && head.names.front().empty())) {
    taken.push_back(0);  // the row names
  }
  for (const Options::YColumns& y : options.yColumns) {
    if (!y.rest) {
      const int last = y.last > 0 ? y.last : y.column.number;
      for (int number = y.column.number; number <= last && number > 0; ++number) {
        taken.push_back(static_cast<std::size_t>(number - 1));
      }
      take(y.column);
    }
  }
  std::vector<YSeries> series;
  for (const Options::YColumns& y : options.yColumns) {
    if (y.rest) {
      for (std::size_t f = 0; f < head.fields; ++f) {
        if (std::find(taken.begin(), taken.end(), f) == taken.end()) {
          series.push_back({{static_cast<int>(f + 1), {}}, nameOf(f)});
        }
      }
    } else if (y.last > 0) {
      for (int number = y.column.number; number <= y.last; ++number) {
        series.push_back({{number, {}}, nameOf(static_cast<std::size_t>(number - 1))});
      }
    } else {
      series.push_back({y.column, y.column.number > 0
                                      ? nameOf(static_cast<std::size_t>(y.column.number - 1))
                                      : y.column.name});
    }
  }
  if (series.empty()) {
    throw Refusal{"--columns: no field is left for * to take", kUsage};
  }
  // A field listed twice would be two series of one name.
  std::vector<std::size_t> fields;
  for (const YSeries& one : series) {
    const std::optional<std::size_t> field = fieldOf(one.column);
    if (!field.has_value()) {
      continue;  // a name the header lacks, which the reading refuses
    }
    if (std::find(fields.begin(), fields.end(), *field) != fields.end()) {
      throw Refusal{"--columns: field " + std::to_string(*field + 1) + " (" +
                        input::quote(one.name) + ") is listed twice as a y",
                    kUsage};
    }
    fields.push_back(*field);
  }
  return series;
}

// The field of series i of a list given one for each series, or the one for all.
std::optional<input::Column> fieldOfSeries(const char* option,
                                           const std::optional<input::Column>& one,
                                           const std::vector<input::Column>& each, std::size_t i,
                                           std::size_t series) {
  if (each.empty()) {
    return one;
  }
  if (each.size() != series) {
    throw Refusal{std::string(option) + ": " + std::to_string(each.size()) + " fields for " +
                      std::to_string(series) +
                      " series; give one field for all of them, or one for each",
                  kUsage};
  }
  return each[i];
}

Input seriesInput(input::SeriesPoints read, const std::string& file, std::string words) {
  return {std::move(read.points),           std::move(read.slopes),      std::move(read.weights),
          displayName(file) + ": " + words, spline::Solver::tridiagonal, std::move(words)};
}

// The calling thread alone, which the curve of each of many series is made on: a curve keeps
// the resources it was made with (for its extrema, say), so they outlive every curve.
const spline::platform::Resources& oneThread() {
  static const spline::platform::Resources calling;
  return calling;
}

// The series read, up to the first one refused in their order (none beyond it), and that
// refusal.
struct ReadSeries {
  std::vector<Input> inputs;
  std::optional<Refusal> refused;
};

// Answers each series read on the run's threads, each on one (a series alone gives the same
// bits on any number), and then, if none of them was refused, refuses the series that could
// not be read: the first series refused in their order, whichever stage refused it.
void answerRead(const Options& options, ReadSeries& read, const std::vector<double>& atFile,
                const spline::platform::Resources& resources, RunSeries& run) {
  run.series.resize(read.inputs.size());
  const spline::platform::Split split(read.inputs.size(), 1, resources);
  spline::platform::parallelFor(
      resources, split, [&](std::size_t /*part*/, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          Input input = std::move(read.inputs[i]);
          try {
            run.series[i] =
                answerSeries(options, input, options.atFile ? &atFile : nullptr, oneThread());
          } catch (Refusal& refusal) {
            // Every refusal names the series: after the input's name, or before the reason.
            if (!refusal.message.starts_with(input.name)) {
              refusal.message = input.series + ": " + refusal.message;
            }
            throw;
          }
        }
      });
  if (read.refused.has_value()) {
    throw *read.refused;
  }
}

// The series of --group or of several y columns, in order.
RunSeries answerManySeries(const Options& options, const spline::platform::Resources& resources) {
  const std::string& file = *options.file;
  File owner;
  std::FILE* stream = seekableInput(file, owner);
  const std::vector<double> atFile = atFileValues(options, resources);
  RunSeries run;
  input::ReadOptions reading = options.reading;
  if (options.group.has_value()) {
    if (!options.group->name.empty() && !reading.header.has_value()) {
      reading.header = true;  // a group named by the header
    }
    // Without chosen columns, x, y and the weights' or slopes' field are placed after the
    // group's field is known: the lines are grouped without the third value, which each
    // group's reading then checks (a name chosen for it still means a header).
    input::ReadOptions grouping = reading;
    if (!reading.columns.has_value()) {
      const auto named = [](const std::optional<input::Column>& column) {
        return column.has_value() && !column->name.empty();
      };
      if ((named(reading.weights) || named(reading.slopes)) && !grouping.header.has_value()) {
        grouping.header = true;
      }
      grouping.weights.reset();
      grouping.slopes.reset();
    }
    std::optional<input::GroupedInput> groups;
    try {
      groups.emplace(stream, grouping, *options.group, resources);
    } catch (const input::InputError& error) {
      throw inputRefusal(file, error);
    }
    if (!reading.columns.has_value()) {
      // x and y are the first two fields that are not the group's.
      const int group = static_cast<int>(groups->field()) + 1;
      const int x = group == 1 ? 2 : 1;
      const int y = group <= 2 ? 3 : 2;
      reading.columns = {input::Column{x, {}}, input::Column{y, {}}};
    }
    if (groups->size() == 0) {
      throw Refusal{displayName(file) + ": no line of points, and so no group (--group)"};
    }
    run.names.resize(groups->size());
    for (std::size_t i = 0; i < groups->size(); ++i) {
      run.names[i] = groups->name(i);
    }
    // Every group's points read on the run's threads, then the input let go before the
    // curves are made.
    ReadSeries read;
    read.inputs.resize(groups->size());
    const spline::platform::Split split(groups->size(), 1, resources);
    std::vector<std::optional<std::pair<std::size_t, Refusal>>> refused(split.parts);
    spline::platform::parallelFor(
        resources, split, [&](std::size_t part, std::size_t begin, std::size_t end) {
          // The header's names of x and y, for the picture's axes: this thread's own.
          std::array<std::string, 2> names;
          input::ReadOptions named = reading;
          named.columnNames = &names;
          for (std::size_t i = begin; i < end; ++i) {
            try {
              read.inputs[i] =
                  seriesInput(groups->read(i, named), file, "group " + input::quote(run.names[i]));
              read.inputs[i].columnNames = names;
              groups->release(i);
            } catch (const input::InputError& error) {
              refused[part].emplace(i, inputRefusal(file, error));
              return;
            }
          }
        });
    for (auto& first : refused) {
      if (first.has_value()) {
        read.inputs.resize(first->first);
        read.refused = std::move(first->second);
        break;
      }
    }
    groups.reset();
    answerRead(options, read, atFile, resources, run);
    return run;
  }
  std::vector<YSeries> ys;
  try {
    ys = ySeriesOf(options, input::readHead(stream, reading));
  } catch (const input::InputError& error) {
    throw inputRefusal(file, error);
  }
  ReadSeries read;
  read.inputs.resize(ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i) {
    run.names.push_back(ys[i].name);
    input::ReadOptions own = reading;
    own.columns = {(*reading.columns)[0], ys[i].column};
    own.slopes = fieldOfSeries("--slopes", reading.slopes, options.slopesList, i, ys.size());
    own.weights = fieldOfSeries("--weights", reading.weights, options.weightsList, i, ys.size());
    const std::string words = "series " + input::quote(ys[i].name);
    own.part.name = words;
    std::array<std::string, 2> names;
    own.columnNames = &names;
    std::rewind(stream);
    try {
      input::SeriesPoints points;
      if (own.slopes.has_value()) {
        input::PointsWithSlopes with = input::readPointsWithSlopes(stream, own, resources);
        points = {std::move(with.points), std::move(with.slopes), {}};
      } else if (own.weights.has_value()) {
        input::PointsWithWeights with = input::readPointsWithWeights(stream, own, resources);
        points = {std::move(with.points), {}, std::move(with.weights)};
      } else {
        points.points = input::readPoints(stream, own, resources);
      }
      read.inputs[i] = seriesInput(std::move(points), file, words);
      read.inputs[i].columnNames = std::move(names);
    } catch (const input::InputError& error) {
      read.inputs.resize(i);
      read.refused = inputRefusal(file, error);
      break;
    }
  }
  answerRead(options, read, atFile, resources, run);
  return run;
}

}  // namespace

RunSeries answerRun(const Options& options, const spline::platform::Resources& resources) {
  if (options.plot.has_value()) {
    checkPictureFile(*options.plot, options);
  }
  if (options.manySeries()) {
    return answerManySeries(options, resources);
  }
  Input input =
      options.file.has_value() ? fileInput(*options.file, options, resources) : builtInInput();
  RunSeries run;
  run.series.push_back(answerSeries(options, input, nullptr, resources));
  return run;
}

}  // namespace app
