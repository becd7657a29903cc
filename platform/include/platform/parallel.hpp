#pragma once

// Work split over the machine's cores, for loops whose iterations are independent: the
// results are the same bits whatever the number of threads, as each iteration is done
// exactly as it would be on one.

#include <algorithm>
#include <cstddef>
#include <functional>

namespace platform {

// Threads worth using: the machine's cores, at most 16; 1 on a thread inside a
// SingleThreaded scope.
int workerThreads();

// While one lives, the work its thread splits stays on that thread: parallelFor starts no
// thread there. For callers, such as a library's users, who did not ask for threads.
class SingleThreaded {
 public:
  SingleThreaded();
  SingleThreaded(const SingleThreaded&) = delete;
  SingleThreaded& operator=(const SingleThreaded&) = delete;
  ~SingleThreaded();

 private:
  bool wasSingle_;
};

// [0, count) cut into parts consecutive ranges of share elements (the last may be
// shorter): one per thread, none shorter than minPerThread unless there is only one.
struct Split {
  Split(std::size_t total, std::size_t minPerThread);

  [[nodiscard]] std::size_t begin(std::size_t part) const { return part * share; }
  [[nodiscard]] std::size_t end(std::size_t part) const {
    return std::min((part + 1) * share, count);
  }

  std::size_t count;
  std::size_t parts;
  std::size_t share;
};

// Calls body(part, begin, end) for every part of the split, each on a thread of its own
// (the first on the calling thread). Returns when every call has returned.
void parallelFor(const Split& split,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

}  // namespace platform
