#pragma once

// A fixed set of threads that run one task each, in rounds: start() lets every thread run
// task(i) once, and finish() waits until all are done, so that the calling thread can do
// other work (such as reading the next chunk of input) in between. However the caller's
// work ends, by return or by an exception, the destructor lets the workers go before they
// are joined.

#include <barrier>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class ParsingThreads {
 public:
  ParsingThreads(std::size_t count, std::function<void(std::size_t)> task)
      : meet_(static_cast<std::ptrdiff_t>(count) + 1), task_(std::move(task)) {
    for (std::size_t i = 0; i < count; ++i) {
      workers_.emplace_back([this, i] {
        for (;;) {
          meet_.arrive_and_wait();
          if (finished_) {
            return;
          }
          task_(i);
          meet_.arrive_and_wait();
        }
      });
    }
  }
  ParsingThreads(const ParsingThreads&) = delete;
  ParsingThreads& operator=(const ParsingThreads&) = delete;
  ParsingThreads(ParsingThreads&&) = delete;
  ParsingThreads& operator=(ParsingThreads&&) = delete;
  ~ParsingThreads() {
    if (running_) {
      meet_.arrive_and_wait();
    }
    finished_ = true;
    meet_.arrive_and_wait();
  }

  void start() {
    meet_.arrive_and_wait();
    running_ = true;
  }
  void finish() {
    meet_.arrive_and_wait();
    running_ = false;
  }

 private:
  std::barrier<> meet_;
  std::function<void(std::size_t)> task_;
  bool finished_ = false;
  bool running_ = false;
  std::vector<std::jthread> workers_;  // last, so joined before the rest goes
};

}  // namespace platform
