#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>

// Stored values are fixed to the last bit, the sign of a zero included: compare the bits.
inline ::testing::AssertionResult sameBits(double actual, double expected) {
  if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream text;
  text << std::hexfloat << actual << " is not " << expected;
  return ::testing::AssertionFailure() << text.str();
}
