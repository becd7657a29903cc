#pragma once

// Work split over threads, for loops whose iterations are independent: the results are
// the same bits whatever the number of threads, as each iteration is done exactly as it
// would be on one. The number of threads is always the caller's choice; nothing here
// starts a thread unless asked for more than one.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

#include "platform/resources.hpp"

namespace spline::platform {

// The most threads a run takes by default: beyond them, more threads cost more than they
// bring. A caller may still ask for more.
inline constexpr int kMaxDefaultThreads = 16;

// The processors this process may run on (its affinity mask, which taskset and a
// container's CPU set narrow), from 1 to kMaxDefaultThreads.
int availableThreads();

// [0, count) cut into parts consecutive ranges of share elements (the last may be
// shorter): at most one a thread of the run, none shorter than minPerThread unless there
// is only one.
struct Split {
  Split(std::size_t total, std::size_t minPerThread, const Resources& resources);

  [[nodiscard]] std::size_t begin(std::size_t part) const { return part * share; }
  [[nodiscard]] std::size_t end(std::size_t part) const {
    return std::min((part + 1) * share, count);
  }

  std::size_t count;
  std::size_t parts;
  std::size_t share;
};

// Calls body(part, begin, end) for every part of the split, each on a thread of its own
// (the first on the calling thread), and returns when every call has returned. A part
// whose thread cannot be started runs on the calling thread instead, so the results stay
// the same. If calls throw, every other call still finishes, and then the exception of the
// lowest such part is rethrown.
void parallelFor(const Resources& resources, const Split& split,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

}  // namespace spline::platform
