// The whole run on points of a file when memory or threads run out, on one thread and on
// several: the k-th allocation of the run fails (the global allocation functions are
// replaced for that, so this is an executable of its own), or the k-th thread start.
// Running out of memory ends in one message and status 1 with nothing on standard output;
// a refused thread changes no byte of the report.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ordered_writer.hpp"
#include "platform/parallel.hpp"
#include "platform/parsing_threads.hpp"
#include "refused_start.hpp"
#include "run.hpp"

namespace {

// Allocations left until the one that fails; 0 when none is to fail.
std::atomic<long> allocationsUntilFailure{0};
// Allocations counted while counting is on.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// When set, the first allocation of at least this many bytes on a thread other than the
// one that set it fails (and the setting is spent).
std::atomic<std::size_t> failingOffThreadSize{0};
std::thread::id settingThread;

void* allocate(std::size_t size) {
  if (counting.load()) {
    ++allocations;
  }
  std::size_t large = failingOffThreadSize.load();
  if (large > 0 && size >= large && std::this_thread::get_id() != settingThread &&
      failingOffThreadSize.compare_exchange_strong(large, 0)) {
    throw std::bad_alloc();
  }
  long left = allocationsUntilFailure.load();
  while (left > 0 && !allocationsUntilFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) {
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of this process's own, as tests run in several processes at once.
std::string scratchFile(const std::string& name) {
  return ::testing::TempDir() + "run_failure_" + std::to_string(getpid()) + "_" + name;
}

// Removes the files as the process ends.
struct ScratchFiles {
  ScratchFiles() = default;
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;
  ScratchFiles(ScratchFiles&&) = delete;
  ScratchFiles& operator=(ScratchFiles&&) = delete;
  ~ScratchFiles() {
    for (const char* name : {"out.txt", "err.txt", "points.txt"}) {
      std::remove(scratchFile(name).c_str());
    }
  }
} scratchFiles;

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs the program's run() with standard output and standard error sent to files, its
// failingAllocation-th allocation failing (0: none).
Outcome runProgram(const std::vector<std::string>& arguments, long failingAllocation = 0,
                   const spline::platform::Resources::StartHook& startHook = {}) {
  const std::string outPath = scratchFile("out.txt");
  const std::string errPath = scratchFile("err.txt");
  std::vector<const char*> args;
  for (const std::string& argument : arguments) {
    args.push_back(argument.c_str());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1);
  const int savedErr = dup(2);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  Outcome outcome;
  allocationsUntilFailure = failingAllocation;
  outcome.status = app::run(args, startHook);
  allocationsUntilFailure = 0;
  std::fflush(stdout);
  std::fflush(stderr);
  std::clearerr(stdout);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  return outcome;
}

// Enough points that the reader parses in pieces on several threads and the report is
// written on several.
const std::string& pointsFile() {
  static const std::string path = [] {
    const std::string file = scratchFile("points.txt");
    std::ofstream out(file);
    for (int i = 0; i < 40000; ++i) {
      out << i << ',' << std::cos(i * 0.01) << '\n';
    }
    return file;
  }();
  return path;
}

class RunFailure : public ::testing::TestWithParam<int> {};

TEST_P(RunFailure, RunningOutOfMemoryIsOneMessageAndStatusOne) {
  const std::vector<std::string> args{
      "--threads", std::to_string(GetParam()), "--exact", "--at", "2.5,300", pointsFile()};
  allocations = 0;
  counting = true;
  const Outcome whole = runProgram(args);
  counting = false;
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(whole.err, "");
  const long total = allocations.load();
  ASSERT_GT(total, 10);
  for (const long k : {1L, 2L, 3L, 5L, 8L, total / 4, total / 2, total - 1}) {
    const Outcome outcome = runProgram(args, k);
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    if (outcome.status == 0) {
      // Threads may make the allocations in another order, and a run may need fewer: then
      // the report is whole. The first ones come before any thread, so they always fail.
      EXPECT_GT(k, 8);
      EXPECT_EQ(outcome.out, whole.out);
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err, "spline-report: out of memory\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
}

TEST_P(RunFailure, ARefusedThreadChangesNoByte) {
  const std::vector<std::string> args{"--threads", std::to_string(GetParam()), "--samples", "3",
                                      pointsFile()};
  const Outcome whole = runProgram(args);
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const int k : {1, 2, 5}) {
    const Outcome outcome = runProgram(args, 0, refusingStart(k));
    EXPECT_EQ(outcome.status, 0) << "start " << k << " refused";
    EXPECT_EQ(outcome.err, "") << "start " << k << " refused";
    EXPECT_EQ(outcome.out, whole.out) << "start " << k << " refused";
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, RunFailure, ::testing::Values(1, 2, 7));

// A file large enough to be read in byte ranges, one a thread, whose rows are held apart
// until they are merged: where memory runs out for a range's rows on a worker, the file is
// read as one stream instead, and the report is that of one thread.
TEST(RunFailureRanges, ARangeThatMemoryRunsOutForLeavesTheFileToTheStream) {
  const std::string file = scratchFile("ranges.txt");
  {
    std::ofstream out(file);
    for (int i = 0; i < 300000; ++i) {
      out << i << ".125," << std::sin(i * 0.001) << '\n';
    }
  }
  ASSERT_GT(std::ifstream(file, std::ios::ate).tellg(), std::streamoff{5} << 20)
      << "too small to be read in ranges";
  const Outcome one = runProgram({"--threads", "1", "--exact", "--sections", "input", file});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const int threads : {2, 4, 7}) {
    settingThread = std::this_thread::get_id();
    failingOffThreadSize = std::size_t{1} << 18;  // a range's rows: a quarter of 5 MB and more
    const Outcome outcome =
        runProgram({"--threads", std::to_string(threads), "--exact", "--sections", "input", file});
    const bool spent = failingOffThreadSize.exchange(0) == 0;
    EXPECT_TRUE(spent) << "no large allocation on a worker, on " << threads << " threads";
    EXPECT_EQ(outcome.status, 0) << threads << " threads: " << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, one.out) << threads << " threads";
  }
  std::remove(file.c_str());
}

// The allocations that work (given a Resources whose start hook it passes on) makes before
// its first thread start: until then it runs on the calling thread alone.
template <typename Work>
long allocationsBeforeTheFirstStart(const Work& work) {
  long before = -1;
  allocations = 0;
  counting = true;
  work([&] {
    if (before < 0) {
      before = allocations.load();
    }
  });
  counting = false;
  return before;
}

// Starting a thread, or queueing its task, allocates: a failure there leaves the set with
// fewer threads, and every task still runs once a round, those left over on the calling
// thread. Only an allocation before the first thread start (the set's own room) is
// std::bad_alloc from the constructor.
TEST(ParsingThreadsAllocation, AFailedAllocationWhileStartingLeavesTheTasksToFewerThreads) {
  std::atomic<int> runs{0};
  std::vector<std::thread::id> ranOn(7);
  const auto round = [&](const spline::platform::Resources::StartHook& hook) {
    spline::platform::ParsingThreads threads(spline::platform::Resources(7, hook), 7,
                                             [&](std::size_t i) {
                                               ranOn[i] = std::this_thread::get_id();
                                               ++runs;
                                             });
    threads.start();
    threads.finish();
  };
  const long before = allocationsBeforeTheFirstStart(round);
  ASSERT_GE(before, 0);
  int onTheCaller = 0;
  for (long k = 1; k <= before + 40; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + ", " + std::to_string(before) +
                 " before the first start");
    runs = 0;
    std::fill(ranOn.begin(), ranOn.end(), std::thread::id());
    allocationsUntilFailure = k;
    try {
      round({});
      allocationsUntilFailure = 0;
      EXPECT_EQ(runs.load(), 7);
      onTheCaller += std::count(ranOn.begin(), ranOn.end(), std::this_thread::get_id()) > 0;
    } catch (const std::bad_alloc&) {
      allocationsUntilFailure = 0;
      EXPECT_LE(k, before);
      EXPECT_EQ(runs.load(), 0);
    }
  }
  EXPECT_GE(onTheCaller, 7) << "the failures did not reach the thread starts";
}

// The same for parallelFor and the ordered writer: each run does all its work, on fewer
// threads where an allocation failed once the threads were starting, and none hangs.
TEST(ThreadsAllocation, AFailedAllocationWhileStartingLeavesParallelForAndTheWriterFewerThreads) {
  std::vector<int> visits;
  const auto loop = [&](const spline::platform::Resources::StartHook& hook) {
    visits.assign(7000, 0);
    const spline::platform::Resources resources(7, hook);
    spline::platform::parallelFor(resources, {7000, 1000, resources},
                                  [&](std::size_t, std::size_t first, std::size_t last) {
                                    for (std::size_t i = first; i < last; ++i) {
                                      ++visits[i];
                                    }
                                  });
  };
  std::string written;
  const auto write = [&](const spline::platform::Resources::StartHook& hook) {
    written.clear();
    written.reserve(500);
    int blocks = 0;
    return spline::platform::writeInOrder<int>(
        spline::platform::Resources(7, hook), 16,
        [&](int& block) { return (block = blocks++) < 500; },
        [](const int& block, char* out) {
          *out = static_cast<char>('a' + block % 26);
          return out + 1;
        },
        [&](std::string_view text) {
          written += text;
          return true;
        });
  };
  std::string expected;
  for (int block = 0; block < 500; ++block) {
    expected += static_cast<char>('a' + block % 26);
  }
  const long loopBefore = allocationsBeforeTheFirstStart(loop);
  const long writeBefore = allocationsBeforeTheFirstStart(write);
  ASSERT_GE(loopBefore, 0);
  ASSERT_GE(writeBefore, 0);
  for (long k = 1; k <= std::max(loopBefore, writeBefore) + 60; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    allocationsUntilFailure = k;
    try {
      loop({});
      allocationsUntilFailure = 0;
      EXPECT_EQ(visits, std::vector<int>(7000, 1));
    } catch (const std::bad_alloc&) {
      EXPECT_LE(k, loopBefore);
    }
    allocationsUntilFailure = k;
    try {
      const bool ok = write({});
      allocationsUntilFailure = 0;
      EXPECT_TRUE(ok);
      EXPECT_EQ(written, expected);
    } catch (const std::bad_alloc&) {
      EXPECT_LE(k, writeBefore);
    }
    allocationsUntilFailure = 0;
  }
}

}  // namespace
