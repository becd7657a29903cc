// The program's interpolation table as a process starts: all zero, until the built-in
// report fills it. An executable of its own, which never fills the table, so that the check
// holds however the tests run (in any order, repeated, or after the report in one process).

#include <gtest/gtest.h>

#include "same_bits.hpp"
#include "spline/interpolate.hpp"

namespace {

TEST(ProgramTable, IsAllZeroAtStart) {
  ASSERT_EQ(spline::interpolationTable.size(), 21U);
  for (const spline::Point& p : spline::interpolationTable) {
    EXPECT_TRUE(sameBits(p.x, 0.0));
    EXPECT_TRUE(sameBits(p.y, 0.0));
  }
}

}  // namespace
