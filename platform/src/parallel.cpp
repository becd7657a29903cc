#include "platform/parallel.hpp"

#include <sched.h>

#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace spline::platform {
namespace {

// Whether the calling thread is a worker of a pool.
thread_local bool onWorker = false;

}  // namespace

int availableThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    count = CPU_COUNT(&set);
  } else {
    // More processors than a cpu_set_t holds: the machine's count is the best left.
    count = static_cast<int>(std::thread::hardware_concurrency());
  }
  return std::clamp(count, 1, kMaxDefaultThreads);
}

Resources::Resources(int threads, StartHook beforeStart)
    : threads_(threads < 1 ? 1 : threads),
      beforeStart_(std::move(beforeStart)),
      pool_(std::make_shared<ThreadPool>(static_cast<std::size_t>(threads_), beforeStart_)) {}

ThreadPool::ThreadPool(std::size_t size, Resources::StartHook beforeStart)
    : size_(size), beforeStart_(std::move(beforeStart)) {}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (std::size_t w = 0; w < threads_.size(); ++w) {
    queues_[w].wake.notify_one();
  }
  threads_.clear();  // joined
}

std::size_t ThreadPool::workers() {
  if (onWorker) {
    return 0;
  }
  const std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    // Everything that can fail for want of memory first, so that a thread once started
    // is always kept (and so joined by the destructor).
    queues_ = std::make_unique<Worker[]>(size_);
    threads_.reserve(size_);
    try {
      for (std::size_t w = 0; w < size_; ++w) {
        if (beforeStart_) {
          beforeStart_();
        }
        threads_.emplace_back([this, w] { serve(queues_[w]); });
      }
    } catch (const std::system_error&) {
      // No more threads: the pool works with those it has.
    }
  }
  return threads_.size();
}

void ThreadPool::serve(Worker& worker) {
  onWorker = true;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      worker.wake.wait(lock, [&] { return stopping_ || !worker.tasks.empty(); });
      if (worker.tasks.empty()) {
        return;
      }
      task = std::move(worker.tasks.front());
      worker.tasks.pop_front();
    }
    task();
  }
}

void ThreadPool::post(std::size_t w, std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queues_[w].tasks.push_back(std::move(task));
  }
  queues_[w].wake.notify_one();
}

void TaskGroup::post(std::size_t w, std::function<void()> task) {
  // Counted before it is queued, so that wait() cannot miss it; uncounted if queueing
  // fails.
  {
    const std::lock_guard lock(mutex_);
    ++running_;
  }
  try {
    pool_.post(w, [this, task = std::move(task)] {
      task();
      const std::lock_guard lock(mutex_);
      if (--running_ == 0) {
        ended_.notify_all();  // under the lock: the group may go as soon as it is released
      }
    });
  } catch (...) {
    const std::lock_guard lock(mutex_);
    --running_;
    throw;
  }
}

void TaskGroup::wait() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return running_ == 0; });
}

std::size_t poolWorkers(const Resources& resources) {
  ThreadPool* const pool = resources.pool();
  return pool == nullptr ? 0 : pool->workers();
}

Split::Split(std::size_t total, std::size_t minPerThread, const Resources& resources)
    : count(total) {
  parts = std::clamp<std::size_t>(total / std::max<std::size_t>(minPerThread, 1), 1,
                                  static_cast<std::size_t>(resources.threads()));
  share = (total + parts - 1) / parts;
  parts = share == 0 ? 1 : (total + share - 1) / share;
}

void parallelFor(const Resources& resources, const Split& split,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
  std::vector<std::exception_ptr> errors(split.parts);
  const auto run = [&](std::size_t part) {
    try {
      body(part, split.begin(part), split.end(part));
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  // Parts [1, handed) go to workers 0 .. handed - 2; the calling thread does the rest.
  std::size_t handed = 1;
  {
    const std::size_t workers = split.parts > 1 ? poolWorkers(resources) : 0;
    std::optional<TaskGroup> group;
    if (workers > 0) {
      group.emplace(*resources.pool());
      try {
        for (; handed < split.parts && handed - 1 < workers; ++handed) {
          group->post(handed - 1, [&run, handed] { run(handed); });
        }
      } catch (const std::bad_alloc&) {
        // No room to queue more: the calling thread does the rest.
      }
    }
    run(0);
    for (std::size_t part = handed; part < split.parts; ++part) {
      run(part);
    }
  }  // every part has ended here
  for (const std::exception_ptr& error : errors) {
    if (error) {
      std::rethrow_exception(error);
    }
  }
}

}  // namespace spline::platform
