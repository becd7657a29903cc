#pragma once

// The x values of the program's --grid and --every: evenly spaced over the points' range,
// each made from its index when it is written, so that ten million of them take no memory.
// A walk beside the samples' (spline/interpolate.hpp): Curve checks its values once for the
// program, and the report writes them.

#include <cstdint>
#include <optional>

namespace spline {

struct EvenRows {
  enum class Rule {
    grid,    // count x from first to last
    every,   // first, first + step, ... up to last
    months,  // first, and first moved on by months calendar months, twice that, ... up to last
  };
  Rule rule = Rule::grid;
  double first = 0.0;  // the first point's x
  double last = 0.0;   // the last point's x
  double step = 0.0;   // for every
  std::int64_t count = 0;
  std::int64_t months = 0;  // for months: a whole number from 1

  // The x of row i, from 0 to count - 1, increasing with i (never decreasing):
  //   grid   x = first + ((last - first) * i) / (count - 1), each operation in that order,
  //          never beyond last, and exactly last for i = count - 1
  //   every  x = first + i * step, the product first
  //   months x = platform::addMonths(first, i * months): the time of day kept, on the same
  //          day of the month or the month's last day (first + k months for each row, not
  //          a month after the row before: from a 31st, 02-29 then 03-31)
  [[nodiscard]] double x(std::int64_t i) const;
};

// --grid count over [first, last]; std::nullopt when last - first is beyond the largest
// double.
std::optional<EvenRows> gridOver(double first, double last, std::int64_t count);

// --every step over [first, last]: the rows from i = 0 to the last i whose x is at most last;
// std::nullopt when they would be more than most.
std::optional<EvenRows> everyOver(double first, double last, double step, std::int64_t most);

// --every by calendar months over [first, last], times in seconds since 1970 (below 2^53 in
// size): the rows from i = 0 to the last i whose x is at most last; std::nullopt when they
// would be more than most.
std::optional<EvenRows> monthsOver(double first, double last, std::int64_t months,
                                   std::int64_t most);

}  // namespace spline
