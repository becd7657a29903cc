#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "same_bits.hpp"
#include "spline/curve.hpp"

// Curves a and b are the same to the last bit: their points, every segment's coefficients,
// their method's kind and their ends' kind. A fatal failure ends the comparison.
inline void expectSameCurveBits(const spline::Curve& a, const spline::Curve& b) {
  ASSERT_EQ(a.points().size(), b.points().size());
  for (std::size_t i = 0; i < a.points().size(); ++i) {
    ASSERT_TRUE(sameBits(a.points()[i].x, b.points()[i].x)) << "x of point " << i;
    ASSERT_TRUE(sameBits(a.points()[i].y, b.points()[i].y)) << "y of point " << i;
  }
  for (std::size_t k = 0; k < a.segmentCount(); ++k) {
    const spline::Segment s = a.segment(k);
    const spline::Segment t = b.segment(k);
    ASSERT_TRUE(sameBits(s.a, t.a) && sameBits(s.b, t.b) && sameBits(s.c, t.c) &&
                sameBits(s.d, t.d))
        << "segment " << k;
  }
  EXPECT_EQ(a.method().kind(), b.method().kind());
  EXPECT_EQ(a.ends().kind(), b.ends().kind());
}
