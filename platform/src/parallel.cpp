#include "platform/parallel.hpp"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace spline::platform {
namespace {

// Whether the calling thread is a worker of a pool.
thread_local bool onWorker = false;

// The stack of a worker. Its tasks are the library's loops, parsers and formatters, whose
// deepest call took 17 KiB (measured by filling fresh stacks, over every test and reports
// of 10^6 points of each kind); the system's default (the stack limit, often 8 MiB) made a
// run's address space grow by that much a thread, so that under a limit on it (ulimit -v)
// more threads ran out of memory where one did not. Sanitizers' frames are several times
// larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
constexpr std::size_t kWorkerStackBytes = (kSanitized ? std::size_t{16} : 1) << 18;

}  // namespace

// What a new worker runs: the pool's tasks for its queue.
void* ThreadPool::startWorker(void* queue) {
  Worker& worker = *static_cast<Worker*>(queue);
  worker.pool->serve(worker);
  return nullptr;
}

void ThreadPool::startThread(std::size_t w) {
  queues_[w].pool = this;
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    pthread_t thread{};
    if (error == 0) {
      error = pthread_create(&thread, &attributes, &ThreadPool::startWorker, &queues_[w]);
    }
    pthread_attr_destroy(&attributes);
    if (error == 0) {
      threads_.push_back(thread);
      return;
    }
  }
  throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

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
  for (const pthread_t thread : threads_) {
    pthread_join(thread, nullptr);
  }
}

std::size_t ThreadPool::workers() {
  if (onWorker) {
    return 0;
  }
  const std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    // A thread the system refuses, or memory that runs out for one (its queue, its stack,
    // its record), leaves the pool with the workers started before it: the work goes to
    // them, or to the calling thread alone. Room for every thread is made first, so that a
    // thread once started is always kept (and so joined by the destructor).
    try {
      queues_ = std::make_unique<Worker[]>(size_);
      threads_.reserve(size_);
      for (std::size_t w = 0; w < size_; ++w) {
        if (beforeStart_) {
          beforeStart_();
        }
        startThread(w);
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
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

namespace {

// What the callers of forEachChunk share. The workers' tasks hold it by a shared pointer,
// so that a task that runs after the call has returned finds its counter still there: it
// claims no chunk (they are all taken) and so never touches the body, which may be gone.
struct ChunkRun {
  explicit ChunkRun(std::size_t chunks, const std::function<void(std::size_t)>& work)
      : count(chunks), body(&work) {
    errors.resize(chunks);
  }

  // Runs chunks until none is left to take.
  void drain() {
    for (;;) {
      const std::size_t chunk = next.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= count) {
        return;
      }
      try {
        (*body)(chunk);
      } catch (...) {
        errors[chunk] = std::current_exception();
      }
      // Release: the chunk's writes are seen by the caller once it sees the count.
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        done.notify_all();
      }
    }
  }

  std::atomic<std::size_t> next{0};  // the next chunk to hand out
  std::atomic<std::size_t> done{0};  // chunks whose call has returned
  std::size_t count;
  const std::function<void(std::size_t)>* body;  // read only by a thread holding a chunk
  std::vector<std::exception_ptr> errors;        // errors[c] written only by chunk c's thread
};

}  // namespace

void forEachChunk(const Resources& resources, std::size_t count,
                  const std::function<void(std::size_t)>& body) {
  if (count == 0) {
    return;
  }
  const auto run = std::make_shared<ChunkRun>(count, body);
  const std::size_t workers = count > 1 ? poolWorkers(resources) : 0;
  const std::size_t helpers =
      std::min({workers, count - 1, static_cast<std::size_t>(resources.threads()) - 1});
  for (std::size_t w = 0; w < helpers; ++w) {
    try {
      resources.pool()->post(w, [run] { run->drain(); });
    } catch (const std::bad_alloc&) {
      break;  // no room to queue more: the threads already asked, and this one, do the rest
    }
  }
  run->drain();
  // Every chunk is taken; wait for those still running elsewhere.
  for (std::size_t ended = run->done.load(std::memory_order_acquire); ended != count;
       ended = run->done.load(std::memory_order_acquire)) {
    run->done.wait(ended, std::memory_order_acquire);
  }
  // The errors leave the shared state here, on the calling thread, so that a worker that
  // drops its hold on that state last never frees an exception this thread still reads:
  // the count of an exception's holders is kept where ThreadSanitizer cannot follow it.
  const std::vector<std::exception_ptr> errors = std::move(run->errors);
  run->errors.clear();
  for (const std::exception_ptr& error : errors) {
    if (error) {
      std::rethrow_exception(error);
    }
  }
}

}  // namespace spline::platform
