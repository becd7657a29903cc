#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "input/number.hpp"

namespace app {
namespace {

constexpr std::array<std::string_view, kSectionCount> kSectionNames{"input", "coefficient",
                                                                    "interpolation", "evaluation"};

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

std::vector<double> parseValues(std::string_view list) {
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
      throw UsageError("--at: " + input::describeRefusal("x", item, number.status));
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

int parseSamples(std::string_view text) {
  return parseCount("--samples", text, kMaxSamplesPerSegment);
}

std::vector<Section> parseSections(std::string_view list) {
  std::vector<Section> sections;
  for (const std::string_view name : splitList(list)) {
    const auto* found = std::find(kSectionNames.begin(), kSectionNames.end(), name);
    if (found == kSectionNames.end()) {
      throw UsageError("--sections: unknown section " + input::quote(name) +
                       " (the sections are input, coefficient, interpolation and evaluation)");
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

std::vector<Section> Options::printedSections() const {
  if (sections.has_value()) {
    return *sections;
  }
  std::vector<Section> all{Section::input, Section::coefficient, Section::interpolation};
  if (hasEvaluation()) {
    all.push_back(Section::evaluation);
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
    } else if (name == "--samples") {
      options.samplesPerSegment = parseSamples(value());
    } else if (name == "--sections") {
      options.sections = parseSections(value());
    } else if (name == "--threads") {
      options.threads = parseCount("--threads", value(), kMaxThreads);
    } else {
      throw UsageError("unknown option " + input::quote(arg));
    }
  }
  if (options.atFile == "-" && options.file == "-") {
    throw UsageError("standard input cannot hold both the points and the --at-file values");
  }
  if (options.sections.has_value() && options.sections->empty()) {
    throw UsageError("--sections: no section named");
  }
  if (options.sections.has_value() && !options.hasEvaluation() &&
      std::find(options.sections->begin(), options.sections->end(), Section::evaluation) !=
          options.sections->end()) {
    throw UsageError("--sections: evaluation needs --at or --at-file");
  }
  return options;
}

std::string usageText() {
  return R"(Usage: spline-report [OPTION]... [FILE]
Print the cubic spline through the points of FILE as a report: the points, each
segment's coefficients, and samples of the curve. With no FILE, the built-in points;
with FILE -, standard input.

Input: one point per line, x and y separated by a comma or blanks, x increasing;
blank lines, lines starting with '#' and a first line of column names are skipped.

Options:
  --at LIST         also evaluate the curve at the x values of LIST (comma-separated)
  --at-file FILE    ... and at the x values of FILE, one per line (- for standard input)
  --samples N       sample each segment N times instead of 4 (1 to 1000000)
  --exact           print every number with the digits that read back as its exact value
  --sections LIST   print only these sections: input, coefficient, interpolation,
                    evaluation (comma-separated)
  --threads N       read, solve and write on N threads (1 to 64) instead of one per
                    processor this process may run on; the report is the same
  --help            print this help and exit
  --version         print the version and exit
  --                end of options: a FILE that starts with '-' follows

Exit status: 0 the report was written; 1 the input was refused or the report could not
be written; 2 the command line was wrong.
)";
}

}  // namespace app
