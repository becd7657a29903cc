#include "spline/even_rows.hpp"

#include <algorithm>
#include <cmath>

#include "platform/time_format.hpp"

namespace spline {

double EvenRows::x(std::int64_t i) const {
  const auto index = static_cast<double>(i);
  if (rule == Rule::every) {
    return first + index * step;
  }
  if (rule == Rule::months) {
    return platform::addMonths(first, i * months);
  }
  if (i == count - 1) {
    return last;
  }
  // first + (last - first) may round above last; a row beyond the points is never made.
  return std::min(first + ((last - first) * index) / static_cast<double>(count - 1), last);
}

std::optional<EvenRows> gridOver(double first, double last, std::int64_t count) {
  if (!std::isfinite(last - first)) {
    return std::nullopt;
  }
  return EvenRows{EvenRows::Rule::grid, first, last, 0.0, count};
}

std::optional<EvenRows> everyOver(double first, double last, double step, std::int64_t most) {
  // An estimate of the last index, then corrected with the rows' own x: the quotient and the
  // x of an index round independently.
  const double estimate = std::floor((last - first) / step);
  if (!(estimate < static_cast<double>(most))) {
    return std::nullopt;
  }
  EvenRows rows{EvenRows::Rule::every, first, last, step, 0};
  auto k = static_cast<std::int64_t>(estimate);
  while (k > 0 && rows.x(k) > last) {
    --k;
  }
  while (rows.x(k + 1) <= last) {
    if (k + 2 > most) {
      return std::nullopt;
    }
    ++k;
  }
  rows.count = k + 1;
  return rows;
}

std::optional<EvenRows> monthsOver(double first, double last, std::int64_t months,
                                   std::int64_t most) {
  // Row k lies in the month first's month + k * months; the last month's row may still lie
  // after last (a later day or time of day), and then the row before it is the last.
  auto k = platform::monthsBetween(first, last) / months;
  if (k < 0) {
    k = 0;
  }
  EvenRows rows{EvenRows::Rule::months, first, last, 0.0, 0, months};
  if (k > 0 && rows.x(k) > last) {
    --k;
  }
  if (k + 1 > most) {
    return std::nullopt;
  }
  rows.count = k + 1;
  return rows;
}

}  // namespace spline
