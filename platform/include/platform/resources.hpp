#pragma once

// What the stages of one run share: the number of threads they may work on, how a thread
// is started, and the pool of the run's threads. A run makes one Resources value at its
// start and passes it down by reference; the results never depend on it.

#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace spline::platform {

class ThreadPool;  // in parallel.hpp

class Resources {
 public:
  // Called before every thread start; it may throw what a refused start throws
  // (std::system_error), so that tests can drive the paths where the system refuses one.
  using StartHook = std::function<void()>;

  // The calling thread alone: nothing is started.
  Resources() = default;
  // Up to threads threads (at least one); beforeStart, when given, runs before each start.
  // The pool of threads workers is made here and started when it is first needed.
  explicit Resources(int threads, StartHook beforeStart = {});

  [[nodiscard]] int threads() const { return threads_; }

  // The pool that parallelFor, the parsing threads and the ordered writer run on: the same
  // one for every copy of this value (atMost's among them); none for the calling thread
  // alone.
  [[nodiscard]] ThreadPool* pool() const { return pool_.get(); }

  // The same, on at most threads threads (at least one): for work whose memory grows with
  // the threads it runs on.
  [[nodiscard]] Resources atMost(int threads) const {
    Resources fewer = *this;
    fewer.threads_ = threads < 1 ? 1 : threads < threads_ ? threads : threads_;
    return fewer;
  }

  // Starts a thread as std::jthread's constructor does, and throws what it throws
  // (std::system_error when the system refuses the thread).
  template <typename... Args>
  [[nodiscard]] std::jthread startThread(Args&&... args) const {
    if (beforeStart_) {
      beforeStart_();
    }
    return std::jthread(std::forward<Args>(args)...);
  }

 private:
  int threads_ = 1;
  StartHook beforeStart_;
  std::shared_ptr<ThreadPool> pool_;
};

}  // namespace spline::platform
