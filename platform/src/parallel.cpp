#include "platform/parallel.hpp"

#include <thread>
#include <vector>

namespace platform {
namespace {

// Whether this thread is inside a SingleThreaded scope.
thread_local bool singleThreaded = false;

}  // namespace

SingleThreaded::SingleThreaded() : wasSingle_(singleThreaded) { singleThreaded = true; }

SingleThreaded::~SingleThreaded() { singleThreaded = wasSingle_; }

int workerThreads() {
  if (singleThreaded) {
    return 1;
  }
  constexpr unsigned kMaxThreads = 16;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads));
}

Split::Split(std::size_t total, std::size_t minPerThread) : count(total) {
  parts = std::clamp<std::size_t>(total / std::max<std::size_t>(minPerThread, 1), 1,
                                  static_cast<std::size_t>(workerThreads()));
  share = (total + parts - 1) / parts;
  parts = share == 0 ? 1 : (total + share - 1) / share;
}

void parallelFor(const Split& split,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
  std::vector<std::jthread> workers;
  workers.reserve(split.parts);
  for (std::size_t part = 1; part < split.parts; ++part) {
    workers.emplace_back(body, part, split.begin(part), split.end(part));
  }
  body(0, split.begin(0), split.end(0));
}

}  // namespace platform
