#pragma once

// A fixed set of threads that run one task each, in rounds: start() lets every thread run
// task(i) once, and finish() waits until all are done, so that the calling thread can do
// other work (such as reading the next chunk of input) in between. The threads are the
// workers of the run's pool. However the caller's work ends, by return or by an exception,
// the destructor waits for the round's tasks.
//
// Failures: a task without a worker (the pool has fewer, as the system refused a start,
// or memory ran out to queue it) is left to the calling thread, which runs it in start(),
// so every task still runs once a round. An exception thrown by a task
// is kept until the round ends, and finish() rethrows it (the first one kept, when several
// tasks throw); the set can still be destroyed, or used for another round.

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "platform/parallel.hpp"

namespace spline::platform {

class ParsingThreads {
 public:
  // count tasks, task i on the worker i of the resources' pool where it has one.
  ParsingThreads(const Resources& resources, std::size_t count,
                 std::function<void(std::size_t)> task)
      : resources_(resources),
        task_(std::move(task)),
        count_(count),
        workers_(std::min(count, poolWorkers(resources_))) {
    if (workers_ > 0) {
      group_.emplace(*resources_.pool());
    }
  }
  ParsingThreads(const ParsingThreads&) = delete;
  ParsingThreads& operator=(const ParsingThreads&) = delete;
  ParsingThreads(ParsingThreads&&) = delete;
  ParsingThreads& operator=(ParsingThreads&&) = delete;
  ~ParsingThreads() = default;  // the group waits for the round's tasks

  // The number of tasks that run on threads of their own.
  [[nodiscard]] std::size_t threads() const { return workers_; }

  void start() {
    std::size_t posted = 0;
    try {
      for (; posted < workers_; ++posted) {
        group_->post(posted, [this, posted] { run(posted); });
      }
    } catch (const std::bad_alloc&) {
      // No room to queue more: the calling thread runs the rest.
    }
    for (std::size_t i = posted; i < count_; ++i) {
      run(i);
    }
  }
  void finish() {
    if (group_.has_value()) {
      group_->wait();
    }
    // Every task of the round has ended, so no thread touches error_ until the next start().
    if (std::exception_ptr error = std::exchange(error_, nullptr)) {
      std::rethrow_exception(error);
    }
  }

 private:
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

  Resources resources_;  // a copy, which keeps the pool while the tasks run on it
  std::function<void(std::size_t)> task_;
  std::size_t count_;
  std::size_t workers_;
  std::mutex mutex_;
  std::exception_ptr error_;        // the first exception of the round, under mutex_
  std::optional<TaskGroup> group_;  // last, so that it waits before the rest goes
};

}  // namespace spline::platform
