#include "input/read_points.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "input/number.hpp"
#include "line_reader.hpp"
#include "platform/number_format.hpp"

namespace input {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && isBlank(line[i])) {
    ++i;
  }
  return i;
}

// The field starting at i: up to the next blank, comma or the end of the line.
std::string_view fieldAt(std::string_view line, std::size_t i) {
  std::size_t end = i;
  while (end < line.size() && !isBlank(line[end]) && line[end] != ',') {
    ++end;
  }
  return line.substr(i, end - i);
}

// Skipped lines: blank, or a comment.
bool isSkipped(std::string_view line) {
  const std::size_t first = skipBlanks(line, 0);
  return first == line.size() || line[first] == '#';
}

// A header: no field, split at commas and blanks, looks like a number.
bool isHeader(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i]) || line[i] == ',') {
      ++i;
      continue;
    }
    const std::string_view field = fieldAt(line, i);
    if (looksNumeric(field)) {
      return false;
    }
    i += field.size();
  }
  return true;
}

// Reads the fields of one line that is not skipped into values, named names in messages.
template <std::size_t N>
void parseLine(std::string_view line, std::int64_t lineNumber,
               const std::array<std::string_view, N>& names, std::array<double, N>& values) {
  std::size_t i = skipBlanks(line, 0);
  for (std::size_t f = 0; f < N; ++f) {
    if (f > 0) {
      // A separator: a comma with any blanks around it, or blanks alone.
      i = skipBlanks(line, i);
      if (i < line.size() && line[i] == ',') {
        i = skipBlanks(line, i + 1);
      }
    }
    const std::string_view field = fieldAt(line, i);
    if (field.empty()) {
      throw InputError(lineNumber, "missing " + std::string(names[f]));
    }
    const Number number = readNumber(field);
    if (number.status != NumberStatus::ok) {
      throw InputError(lineNumber, describeRefusal(names[f], field, number.status));
    }
    values[f] = number.value;
    i += field.size();
  }
  i = skipBlanks(line, i);
  if (i < line.size()) {
    std::string_view rest = line.substr(i);
    while (isBlank(rest.back())) {
      rest.remove_suffix(1);
    }
    throw InputError(lineNumber,
                     "unexpected text after " + std::string(names[N - 1]) + ": " + quote(rest));
  }
}

// Calls take(values, lineNumber) for every line that holds numbers, in order.
template <std::size_t N, typename Take>
void readLines(std::FILE* stream, const std::array<std::string_view, N>& names, Take take) {
  detail::LineReader reader(stream);
  std::string_view line;
  bool first = true;
  std::array<double, N> values{};
  while (reader.next(line)) {
    if (isSkipped(line)) {
      continue;
    }
    if (first) {
      first = false;
      if (isHeader(line)) {
        continue;
      }
    }
    parseLine(line, reader.lineNumber(), names, values);
    take(values, reader.lineNumber());
  }
}

}  // namespace

std::vector<spline::Point> readPoints(std::FILE* stream, int minPoints) {
  std::vector<spline::Point> points;
  std::int64_t previousLine = 0;
  readLines<2>(stream, {"x", "y"}, [&](const std::array<double, 2>& xy, std::int64_t line) {
    if (!points.empty() && !(xy[0] > points.back().x)) {
      throw InputError(line, "x = " + platform::shortestText(xy[0]) + " is not greater than x = " +
                                 platform::shortestText(points.back().x) + " on line " +
                                 std::to_string(previousLine));
    }
    points.push_back({xy[0], xy[1]});
    previousLine = line;
  });
  if (points.size() < static_cast<std::size_t>(minPoints)) {
    throw InputError(0, "needs at least " + std::to_string(minPoints) + " points, found " +
                            std::to_string(points.size()));
  }
  return points;
}

std::vector<double> readValues(std::FILE* stream,
                               const std::function<std::string(double)>& refuse) {
  std::vector<double> values;
  readLines<1>(stream, {"x"}, [&](const std::array<double, 1>& x, std::int64_t line) {
    if (std::string reason = refuse(x[0]); !reason.empty()) {
      throw InputError(line, reason);
    }
    values.push_back(x[0]);
  });
  return values;
}

}  // namespace input
