#pragma once

#include <cstdint>

// A fixed pseudo-random sequence (PCG-style), so that every run tests the same inputs.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return state_ >> 11U;
  }
  double uniform() { return static_cast<double>(next()) * 0x1p-53; }  // in [0, 1)
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};
