#pragma once

// The points of a text input, and lists of x values, in one format:
//
// - one point per line: x, then y, separated by a comma or by blanks (spaces, tabs), with
//   any blanks around the fields; a list of x values has one value per line;
// - lines end with LF or CRLF, the last one perhaps with neither; a UTF-8 byte-order mark
//   at the very start is skipped;
// - blank lines, and lines whose first non-blank character is '#', are skipped;
// - the first line that is not skipped may be a header: a line none of whose fields looks
//   like a number (such as "x,y" or "time value");
// - every number is of the form input/number.hpp describes, read as the nearest double.
//
// The input is read in chunks, never whole. A refused input throws InputError, at the first
// line that is wrong, before anything else is made of it.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "spline/point.hpp"

namespace input {

// Why an input was refused, and where: a line number counting every physical line from 1,
// or 0 when the reason concerns the input as a whole.
class InputError : public std::runtime_error {
 public:
  InputError(std::int64_t line, const std::string& reason)
      : std::runtime_error(reason), line_(line) {}
  [[nodiscard]] std::int64_t line() const { return line_; }

 private:
  std::int64_t line_;
};

// The points, with x strictly increasing and every number finite. Throws InputError for a
// line that breaks the format, for an x not greater than the one before, for fewer than
// minPoints points, and when the stream cannot be read.
std::vector<spline::Point> readPoints(std::FILE* stream, int minPoints);

// The x values of a list, in the order given, every one finite. refuse(x) returns why x
// cannot be taken, or an empty text when it can. Throws InputError as above.
std::vector<double> readValues(std::FILE* stream, const std::function<std::string(double)>& refuse);

}  // namespace input
