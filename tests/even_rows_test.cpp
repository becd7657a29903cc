// The x values of --grid and --every. The expected rows are from Python's floats (IEEE
// doubles, as here): for --every, by trying i = 0, 1, 2, ... until first + i * step passes
// last, not by the estimate and correction of everyOver; for --grid, the formula written out.

#include "even_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using app::EvenRows;

struct EveryCase {
  const char* name;
  double first;
  double last;
  double step;
  std::int64_t count;  // rows with first + i * step <= last
  double lastX;        // the last row's x
};

const std::vector<EveryCase> kEveryCases{
    // 10 * 0.1 is 1 exactly; the running sum 0.1 + ... + 0.1 would be 0.9999999999999999.
    {"tenths", 0.0, 1.0, 0.1, 11, 1.0},
    // 0.9 / 0.3 is 3 but 3 * 0.3 is 0.8999999999999999: at most 0.9, a row.
    {"three steps below", 0.0, 0.9, 0.3, 4, 0.8999999999999999},
    // (0.7 - 0.1) / 0.2 is 2.9999999999999996; 0.1 + 3 * 0.2 is 0.7000000000000001, beyond.
    {"quotient below", 0.1, 0.7, 0.2, 3, 0.5},
    // The steps are below the doubles' spacing there: x goes up by 2 every 4 rows, and the
    // quotient 16 is two rows short.
    {"coarse doubles", 1e16, 1e16 + 8, 0.5, 19, 1e16 + 8},
    {"one row", 0.0, 1.0, 3.0, 1, 0.0},
    {"small.txt every 2.5", -3.5, 8.0, 2.5, 5, 6.5},
};

TEST(EvenRows, EveryCountsTheRowsUpToTheLastPoint) {
  for (const EveryCase& c : kEveryCases) {
    SCOPED_TRACE(c.name);
    const std::optional<EvenRows> rows = app::everyOver(c.first, c.last, c.step, 1000);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->count, c.count);
    EXPECT_EQ(rows->x(0), c.first);
    EXPECT_EQ(rows->x(rows->count - 1), c.lastX);
    EXPECT_GT(rows->x(rows->count), c.last);
  }
}

TEST(EvenRows, EveryIsAProductNotARunningSum) {
  const std::optional<EvenRows> rows = app::everyOver(0.0, 1.0, 0.1, 1000);
  ASSERT_TRUE(rows.has_value());
  // From Python: 3 * 0.1 and 7 * 0.1.
  EXPECT_EQ(rows->x(3), 0.30000000000000004);
  EXPECT_EQ(rows->x(7), 0.7000000000000001);
  EXPECT_EQ(rows->x(10), 1.0);
}

TEST(EvenRows, EveryRefusesMoreRowsThanTheMost) {
  EXPECT_FALSE(app::everyOver(0.0, 1.0, 1e-10, 1000000000).has_value());
  EXPECT_FALSE(app::everyOver(-1e308, 1e308, 1.0, 1000000000).has_value());
  // 11 rows: within 11, not within 10.
  EXPECT_TRUE(app::everyOver(0.0, 1.0, 0.1, 11).has_value());
  EXPECT_FALSE(app::everyOver(0.0, 1.0, 0.1, 10).has_value());
}

struct GridCase {
  const char* name;
  double first;
  double last;
  std::int64_t count;
  std::vector<double> x;  // every row's x
};

const std::vector<GridCase> kGridCases{
    {"two", -3.5, 8.0, 2, {-3.5, 8.0}},
    {"small.txt in quarters", -3.5, 8.0, 5, {-3.5, -0.625, 2.25, 5.125, 8.0}},
    // -0.1 + ((0.7 - -0.1) * i) / 10, from Python: 0.7 - -0.1 is 0.7999999999999999, and the
    // steps are not all the same double.
    {"tenths",
     -0.1,
     0.7,
     11,
     {-0.1, -0.020000000000000018, 0.05999999999999997, 0.13999999999999999, 0.21999999999999995,
      0.29999999999999993, 0.38, 0.45999999999999996, 0.5399999999999999, 0.62, 0.7}},
    // first + (last - first) is 0 here, not 0.3: the last row is last all the same.
    {"last exactly",
     -1e300,
     0.3,
     4,
     {-1e300, -6.666666666666667e+299, -3.3333333333333335e+299, 0.3}},
};

TEST(EvenRows, GridSpacesTheRowsFromTheFirstPointToTheLast) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const std::optional<EvenRows> rows = app::gridOver(c.first, c.last, c.count);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->count, static_cast<std::int64_t>(c.x.size()));
    for (std::int64_t i = 0; i < rows->count; ++i) {
      EXPECT_EQ(rows->x(i), c.x[static_cast<std::size_t>(i)]) << "row " << i;
    }
  }
}

TEST(EvenRows, GridRefusesARangeWiderThanTheLargestDouble) {
  EXPECT_FALSE(app::gridOver(-1e308, 1e308, 3).has_value());
  EXPECT_TRUE(app::gridOver(-1e307, 1e307, 3).has_value());
}

}  // namespace
