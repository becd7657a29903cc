#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "input/number.hpp"

namespace app {
namespace {

constexpr std::array<std::string_view, kSectionCount> kSectionNames{
    "input", "coefficient", "interpolation", "evaluation", "integral"};

// The pieces of a comma-separated list, empty ones included.
std::vector<std::string_view> splitList(std::string_view list) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t comma = list.find(',');
    items.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) {
      return items;
    }
    list.remove_prefix(comma + 1);
  }
}

std::vector<double> parseValues(std::string_view list, std::string_view option = "--at",
                                std::string_view name = "x") {
  std::vector<double> values;
  for (std::string_view item : splitList(list)) {
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
      item.remove_prefix(1);
    }
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
      item.remove_suffix(1);
    }
    const input::Number number = input::readNumber(item);
    if (number.status != input::NumberStatus::ok) {
      throw UsageError(std::string(option) + ": " +
                       input::describeRefusal(name, item, number.status));
    }
    values.push_back(number.value);
  }
  return values;
}

// A whole number from 1 to max, the value of option.
int parseCount(std::string_view option, std::string_view text, int max) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1 ||
      value > max) {
    throw UsageError(std::string(option) + ": " + input::quote(text) +
                     " is not a whole number from 1 to " + std::to_string(max));
  }
  return value;
}

// "X,Y": each a field number from 1, or a name from the header.
std::array<input::Column, 2> parseColumns(std::string_view list) {
  const std::vector<std::string_view> items = splitList(list);
  if (items.size() != 2) {
    throw UsageError("--columns: " + input::quote(list) +
                     " is not two fields X,Y (numbers from 1, or names from the header)");
  }
  std::array<input::Column, 2> columns;
  for (std::size_t i = 0; i < 2; ++i) {
    std::string_view item = items[i];
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
      item.remove_prefix(1);
    }
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
      item.remove_suffix(1);
    }
    if (item.empty()) {
      throw UsageError(std::string("--columns: no field given for ") + (i == 0 ? "x" : "y"));
    }
    if (std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      int number = 0;
      const auto result = std::from_chars(item.data(), item.data() + item.size(), number);
      if (result.ec != std::errc() || number < 1) {
        throw UsageError("--columns: " + input::quote(item) +
                         " is not a field number (they count from 1)");
      }
      columns[i].number = number;
    } else {
      columns[i].name = std::string(item);
    }
  }
  return columns;
}

// "straight-last", "natural", "clamped:S0,SN", "not-a-knot" or "periodic".
spline::Ends parseEnds(std::string_view text) {
  constexpr std::string_view kClamped = "clamped";
  if (text.starts_with(kClamped) &&
      (text.size() == kClamped.size() || text[kClamped.size()] == ':')) {
    const std::string_view slopes = text.substr(std::min(text.size(), kClamped.size() + 1));
    const std::vector<std::string_view> items = splitList(slopes);
    std::array<double, 2> values{};
    bool ok = text.size() > kClamped.size() && items.size() == 2;
    for (std::size_t i = 0; ok && i < 2; ++i) {
      const input::Number number = input::readNumber(items[i]);
      ok = number.status == input::NumberStatus::ok;
      values[i] = number.value;
    }
    if (!ok) {
      throw UsageError("--ends: clamped needs two finite slopes, as clamped:S0,SN, got " +
                       input::quote(text));
    }
    return spline::Ends::clamped(values[0], values[1]);
  }
  for (const spline::Ends ends : {spline::Ends::straightLast(), spline::Ends::natural(),
                                  spline::Ends::notAKnot(), spline::Ends::periodic()}) {
    if (text == endsName(ends.kind())) {
      return ends;
    }
  }
  throw UsageError("--ends: unknown kind " + input::quote(text) +
                   " (the kinds are straight-last, natural, clamped:S0,SN, not-a-knot and "
                   "periodic)");
}

Options::Interval parseInterval(std::string_view text) {
  const std::vector<double> values = parseValues(text, "--integral", "a bound");
  if (values.size() != 2) {
    throw UsageError("--integral: needs two values A,B, got " + input::quote(text));
  }
  return {values[0], values[1]};
}

int parseSamples(std::string_view text) {
  return parseCount("--samples", text, kMaxSamplesPerSegment);
}

std::vector<Section> parseSections(std::string_view list) {
  std::vector<Section> sections;
  for (const std::string_view name : splitList(list)) {
    const auto* found = std::find(kSectionNames.begin(), kSectionNames.end(), name);
    if (found == kSectionNames.end()) {
      throw UsageError(
          "--sections: unknown section " + input::quote(name) +
          " (the sections are input, coefficient, interpolation, evaluation and integral)");
    }
    const auto section = static_cast<Section>(found - kSectionNames.begin());
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
      sections.push_back(section);
    }
  }
  std::sort(sections.begin(), sections.end());
  return sections;
}

}  // namespace

std::string_view endsName(spline::Ends::Kind kind) {
  switch (kind) {
    case spline::Ends::Kind::straightLast:
      return "straight-last";
    case spline::Ends::Kind::natural:
      return "natural";
    case spline::Ends::Kind::clamped:
      return "clamped";
    case spline::Ends::Kind::notAKnot:
      return "not-a-knot";
    case spline::Ends::Kind::periodic:
      return "periodic";
  }
  return "";
}

std::vector<Section> Options::printedSections() const {
  if (sections.has_value()) {
    return *sections;
  }
  std::vector<Section> all{Section::input, Section::coefficient, Section::interpolation};
  if (hasEvaluation()) {
    all.push_back(Section::evaluation);
  }
  if (!integrals.empty()) {
    all.push_back(Section::integral);
  }
  return all;
}

Options parseOptions(std::span<const char* const> args) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto setFile = [&] {
      if (options.file.has_value()) {
        throw UsageError("extra operand " + input::quote(arg) + ": only one input file is read");
      }
      options.file = std::string(arg);
    };
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      setFile();
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // An option, as "--name value" or "--name=value".
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) {
      attached = arg.substr(equals + 1);
    }
    const auto value = [&]() -> std::string_view {
      if (attached.has_value()) {
        return *attached;
      }
      if (i + 1 == args.size()) {
        throw UsageError("option '" + std::string(name) + "' needs a value");
      }
      return args[++i];
    };
    const auto noValue = [&] {
      if (attached.has_value()) {
        throw UsageError("option '" + std::string(name) + "' takes no value");
      }
    };
    if (name == "--help") {
      noValue();
      options.help = true;
    } else if (name == "--version") {
      noValue();
      options.version = true;
    } else if (name == "--exact") {
      noValue();
      options.exact = true;
    } else if (name == "--at") {
      const std::vector<double> values = parseValues(value());
      options.at.insert(options.at.end(), values.begin(), values.end());
    } else if (name == "--at-file") {
      if (options.atFile.has_value()) {
        throw UsageError("option '--at-file' given twice");
      }
      options.atFile = std::string(value());
    } else if (name == "--columns") {
      options.reading.columns = parseColumns(value());
    } else if (name == "--decimal-comma") {
      noValue();
      options.reading.decimalComma = true;
    } else if (name == "--sort") {
      noValue();
      options.reading.sort = true;
    } else if (name == "--skip-missing") {
      noValue();
      options.reading.skipMissing = true;
    } else if (name == "--samples") {
      options.samplesPerSegment = parseSamples(value());
    } else if (name == "--sections") {
      options.sections = parseSections(value());
    } else if (name == "--ends") {
      options.ends = parseEnds(value());
    } else if (name == "--derivatives") {
      noValue();
      options.derivatives = true;
    } else if (name == "--integral") {
      options.integrals.push_back(parseInterval(value()));
    } else if (name == "--threads") {
      options.threads = parseCount("--threads", value(), kMaxThreads);
    } else {
      throw UsageError("unknown option " + input::quote(arg));
    }
  }
  if (options.atFile == "-" && options.file == "-") {
    throw UsageError("standard input cannot hold both the points and the --at-file values");
  }
  if (!options.file.has_value()) {
    // The built-in points are read from no file; --decimal-comma may be for --at-file.
    const input::ReadOptions& reading = options.reading;
    const char* unused = reading.columns.has_value()                           ? "--columns"
                         : reading.sort                                        ? "--sort"
                         : reading.skipMissing                                 ? "--skip-missing"
                         : reading.decimalComma && !options.atFile.has_value() ? "--decimal-comma"
                                                                               : nullptr;
    if (unused != nullptr) {
      const std::string_view what = std::string_view(unused) == "--decimal-comma"
                                        ? "the points of a FILE or the --at-file values"
                                        : "the points of a FILE";
      throw UsageError("option '" + std::string(unused) + "' is for " + std::string(what));
    }
  }
  if (options.sections.has_value() && options.sections->empty()) {
    throw UsageError("--sections: no section named");
  }
  if (options.sections.has_value() && !options.hasEvaluation() &&
      std::find(options.sections->begin(), options.sections->end(), Section::evaluation) !=
          options.sections->end()) {
    throw UsageError("--sections: evaluation needs --at or --at-file");
  }
  if (options.sections.has_value() && options.integrals.empty() &&
      std::find(options.sections->begin(), options.sections->end(), Section::integral) !=
          options.sections->end()) {
    throw UsageError("--sections: integral needs --integral");
  }
  if (options.derivatives && !options.hasEvaluation()) {
    throw UsageError("--derivatives needs --at or --at-file");
  }
  return options;
}

std::string usageText() {
  return R"(Usage: spline-report [OPTION]... [FILE]
Print the cubic spline through the points of FILE as a report: the points, each
segment's coefficients, and samples of the curve. With no FILE, the built-in points;
with FILE -, standard input.

Input: one point per line, x and y separated by a comma, a semicolon or blanks, x
increasing; fields may be quoted ("x"); blank lines, lines starting with '#' and a first
line of column names are skipped.

Options:
  --columns X,Y     take x and y from these fields: numbers from 1, or names from the
                    header line (--columns 1,3  or  --columns YEAR,SUNACTIVITY)
  --decimal-comma   numbers have a decimal comma (1,5); fields are separated by ';' or
                    blanks (a spreadsheet's export in a German or French locale)
  --sort            sort the points by x instead of refusing an x that goes down
  --skip-missing    leave out a line whose x or y is empty, NA, N/A, NaN or null
  --at LIST         also evaluate the curve at the x values of LIST (comma-separated)
  --at-file FILE    ... and at the x values of FILE, one per line (- for standard input)
  --samples N       sample each segment N times instead of 4 (1 to 1000000)
  --exact           print every number with the digits that read back as its exact value
  --sections LIST   print only these sections: input, coefficient, interpolation,
                    evaluation, integral (comma-separated)
  --ends KIND       the conditions at the curve's ends: straight-last (the default:
                    no curvature at the first point and the last two), natural,
                    clamped:S0,SN (slopes S0 and SN at the first and last point),
                    not-a-knot or periodic (the first and last y equal)
  --derivatives     give the slope dy and the second derivative d2y beside each
                    evaluated y (needs --at or --at-file)
  --integral A,B    also give the area under the curve from A to B (may be repeated)
  --threads N       read, solve and write on N threads (1 to 64) instead of one per
                    processor this process may run on (at most 16); the report is
                    the same
  --help            print this help and exit
  --version         print the version and exit
  --                end of options: a FILE that starts with '-' follows

Exit status: 0 the report was written; 1 the input was refused or the report could not
be written; 2 the command line was wrong.
)";
}

}  // namespace app
