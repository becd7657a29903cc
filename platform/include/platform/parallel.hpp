#pragma once

// Work split over threads, for loops whose iterations are independent: the results are
// the same bits whatever the number of threads, as each iteration is done exactly as it
// would be on one. The number of threads is always the caller's choice; nothing here
// starts a thread unless asked for more than one.
//
// The threads of a run are one pool, owned by its Resources and started once, when work
// is first given to them: parallelFor, the parsing threads and the ordered writer all hand
// their tasks to the same workers, so that no call starts threads of its own.

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/resources.hpp"

namespace spline::platform {

// A fixed set of worker threads, each running the tasks given to it in their order. The
// workers are started, through the Resources' start hook, by the first call of workers();
// a start the system refuses, or one that memory runs out for, leaves the pool with the
// workers started before it, and every later call sees that same count. A worker's stack
// is small (the library's tasks need little), so that the address space of a run does not
// grow with its threads by the system's default stack each. A task must not throw;
// TaskGroup wraps them.
class ThreadPool {
 public:
  ThreadPool(std::size_t size, Resources::StartHook beforeStart);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ThreadPool(ThreadPool&&) = delete;
  ThreadPool& operator=(ThreadPool&&) = delete;
  ~ThreadPool();  // after every task given has run

  // The workers that run, started by the first call. From a worker itself it is 0: work
  // handed to a worker by its own task would wait behind that task, so a task's own
  // parallel work stays on its thread.
  std::size_t workers();

  // Queues task for worker w, below workers().
  void post(std::size_t w, std::function<void()> task);

 private:
  struct Worker {
    ThreadPool* pool = nullptr;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
  };
  static void* startWorker(void* queue);
  void startThread(std::size_t w);  // throws std::system_error if the system refuses it
  void serve(Worker& worker);

  std::size_t size_;
  Resources::StartHook beforeStart_;
  std::mutex mutex_;  // over everything below
  bool started_ = false;
  bool stopping_ = false;
  std::unique_ptr<Worker[]> queues_;
  std::vector<pthread_t> threads_;  // started, and joined by the destructor
};

// Tasks handed to a pool's workers, waited for together: wait() returns once every task
// posted has ended, and so does the destructor, so that no task outlives what it uses
// however the caller leaves.
class TaskGroup {
 public:
  explicit TaskGroup(ThreadPool& pool) : pool_(pool) {}
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  TaskGroup(TaskGroup&&) = delete;
  TaskGroup& operator=(TaskGroup&&) = delete;
  ~TaskGroup() { wait(); }

  // Runs task on worker w; task must not throw.
  void post(std::size_t w, std::function<void()> task);
  void wait();

 private:
  ThreadPool& pool_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;  // posted and not yet ended, under mutex_
};

// The workers of the resources' pool that work may be handed to (0 without a pool, or on
// a worker itself), starting them if they are not yet.
std::size_t poolWorkers(const Resources& resources);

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
// (the first on the calling thread, part p on the pool's worker p - 1), and returns when
// every call has returned. A part without a worker (the pool has fewer, as the system
// refused a start) runs on the calling thread instead, so the results stay the same. If calls
// throw, every other call still finishes, and then the exception of the lowest such part is
// rethrown.
void parallelFor(const Resources& resources, const Split& split,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

// Calls body(chunk) once for every chunk in [0, count), handing the chunks out in their
// order, one at a time, to the calling thread and the pool's workers as each of them comes
// for one (an atomic counter), so that a worker that starts late, on a loaded machine, finds
// none left rather than holding the run. It returns once every chunk's call has returned,
// without waiting for workers that took none: what they run afterwards touches only state
// of its own. If calls throw, every other chunk still runs, and then the exception of the
// lowest such chunk is rethrown. For work whose chunks take unequal times, or whose finish
// must not wait for a thread that is not running.
void forEachChunk(const Resources& resources, std::size_t count,
                  const std::function<void(std::size_t)>& body);

}  // namespace spline::platform
