// Fails the k-th array allocation of making a spline and computing its coefficients, for
// every k, and checks that std::bad_alloc comes out with everything allocated before it
// released exactly once. The global array allocation functions are replaced for that.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "input_points.hpp"
#include "spline/cubic_spline.hpp"

namespace {

// Records the array allocations made while armed; no allocation of its own.
struct AllocationLog {
  static constexpr std::size_t kMax = 64;
  bool armed = false;
  std::size_t failAt = kMax;  // the index of the allocation to refuse
  std::size_t count = 0;      // allocations attempted while armed
  std::array<void*, kMax> blocks{};
  std::array<int, kMax> releases{};  // times each block was released
  std::size_t releaseCount = 0;      // blocks released at least once
  int strayReleases = 0;             // releases of blocks not allocated while armed

  void arm(std::size_t fail) {
    *this = AllocationLog{};
    failAt = fail;
    armed = true;
  }
};

AllocationLog log;

void* allocate(std::size_t size) {
  if (log.armed) {
    const std::size_t index = log.count++;
    if (index == log.failAt || index >= AllocationLog::kMax) {
      throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
      throw std::bad_alloc();
    }
    log.blocks[index] = block;
    return block;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void release(void* block) {
  if (block == nullptr) {
    return;
  }
  if (log.armed) {
    bool found = false;
    for (std::size_t i = 0; i < log.count && i < AllocationLog::kMax; ++i) {
      if (log.blocks[i] == block) {
        found = true;
        if (++log.releases[i] == 1) {
          ++log.releaseCount;
        }
        if (log.releases[i] > 1) {
          return;  // a second release: count it, but do not free twice
        }
      }
    }
    if (!found) {
      ++log.strayReleases;
    }
  }
  std::free(block);
}

void makeBuiltInSpline() {
  spline::CubicSpline s;
  spline::computeCoefficients(s, app::kInputPoints);
}

// The spline's arrays a, b, c, d, then the scratch A, r, M and the step widths.
constexpr std::size_t kArrays = 8;

TEST(AllocationFailure, EveryFailureReleasesWhatWasMadeBeforeIt) {
  for (std::size_t k = 0; k < kArrays; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k));
    log.arm(k);
    bool threw = false;
    try {
      makeBuiltInSpline();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    log.armed = false;
    EXPECT_TRUE(threw);
    EXPECT_EQ(log.count, k + 1) << "nothing is allocated after the failure";
    EXPECT_EQ(log.releaseCount, k);
    for (std::size_t i = 0; i < k; ++i) {
      EXPECT_EQ(log.releases[i], 1) << "array " << i;
    }
    EXPECT_EQ(log.strayReleases, 0);
  }
}

}  // namespace

void* operator new[](std::size_t size) { return allocate(size); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
