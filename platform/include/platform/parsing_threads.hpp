#pragma once

// A fixed set of threads that run one task each, in rounds: start() lets every thread run
// task(i) once, and finish() waits until all are done, so that the calling thread can do
// other work (such as reading the next chunk of input) in between. However the caller's
// work ends, by return or by an exception, the destructor lets the workers go before they
// are joined.
//
// Failures: a thread that cannot be started leaves its task to the calling thread, which
// runs it in start(), so every task still runs once a round. An exception thrown by a task
// is kept until the round ends, and finish() rethrows it (the first one kept, when several
// tasks throw); the set can still be destroyed, or used for another round.

#include <barrier>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/parallel.hpp"

namespace spline::platform {

class ParsingThreads {
 public:
  // count tasks, each on a thread started through resources.
  ParsingThreads(const Resources& resources, std::size_t count,
                 std::function<void(std::size_t)> task)
      : meet_(static_cast<std::ptrdiff_t>(count) + 1), task_(std::move(task)), count_(count) {
    workers_.reserve(count);
    try {
      for (std::size_t i = 0; i < count; ++i) {
        workers_.push_back(resources.startThread([this, i] {
          for (;;) {
            meet_.arrive_and_wait();
            if (finished_) {
              return;
            }
            run(i);
            meet_.arrive_and_wait();
          }
        }));
      }
    } catch (const std::system_error&) {
      dropUnstarted();
    } catch (...) {
      // Anything else (std::bad_alloc, say) ends the set: the started threads leave before
      // they are joined, and the caller gets the exception.
      dropUnstarted();
      finished_ = true;
      meet_.arrive_and_wait();
      throw;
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

  // The number of tasks that run on threads of their own.
  [[nodiscard]] std::size_t threads() const { return workers_.size(); }

  void start() {
    meet_.arrive_and_wait();
    running_ = true;
    for (std::size_t i = workers_.size(); i < count_; ++i) {
      run(i);
    }
  }
  void finish() {
    meet_.arrive_and_wait();
    running_ = false;
    // Every task of the round has ended, so no thread touches error_ until the next start().
    if (std::exception_ptr error = std::exchange(error_, nullptr)) {
      std::rethrow_exception(error);
    }
  }

 private:
  // The threads that did not start never meet the others: takes them out of the count.
  void dropUnstarted() {
    for (std::size_t i = workers_.size(); i < count_; ++i) {
      meet_.arrive_and_drop();
    }
  }

  void run(std::size_t i) {
    try {
      task_(i);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_) {
        error_ = std::current_exception();
      }
    }
  }

  std::barrier<> meet_;
  std::function<void(std::size_t)> task_;
  std::size_t count_;
  std::mutex mutex_;
  std::exception_ptr error_;  // the first exception of the round, under mutex_
  bool finished_ = false;
  bool running_ = false;
  std::vector<std::jthread> workers_;  // last, so joined before the rest goes
};

}  // namespace spline::platform
