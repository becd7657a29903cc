#include "platform/parallel.hpp"

#include <sched.h>

#include <exception>
#include <system_error>
#include <vector>

namespace spline::platform {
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
  std::size_t started = 1;  // parts [1, started) have threads of their own
  {
    std::vector<std::jthread> workers;
    workers.reserve(split.parts);
    try {
      for (; started < split.parts; ++started) {
        workers.push_back(resources.startThread(run, started));
      }
    } catch (const std::system_error&) {
      // No more threads: the calling thread does the rest.
    }
    run(0);
    for (std::size_t part = started; part < split.parts; ++part) {
      run(part);
    }
  }  // joined here
  for (const std::exception_ptr& error : errors) {
    if (error) {
      std::rethrow_exception(error);
    }
  }
}

}  // namespace spline::platform
