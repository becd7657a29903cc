// The platform's threads: parallelFor, the parsing threads and the ordered writer, each on
// several counts of threads, and their failure paths (a thread the system refuses, a write
// that fails or throws, an exception in a worker): nothing hangs, no thread is left, and
// the caller sees the failure it would see on one thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/ordered_writer.hpp"
#include "platform/parallel.hpp"
#include "platform/parsing_threads.hpp"
#include "refused_start.hpp"

namespace {

using spline::platform::Resources;

TEST(AvailableThreads, IsAtLeastOneAndAtMostTheLimit) {
  const int threads = spline::platform::availableThreads();
  // One thread is the floor because the calling thread itself can do the work.
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, spline::platform::kMaxDefaultThreads);
}

TEST(StartThread, TheRefusedStartFailsAsTheSystemWouldAndOnlyThatOne) {
  // The second argument is a hook that runs at each thread start. refusingStart(2) makes it throw
  // at the second start and lets the first and third through.
  const Resources resources(2, refusingStart(2));
  // Atomic because the tasks add to it on threads of their own. The expected 2 also shows that the
  // refused start did not run its task.
  std::atomic<int> ran{0};
  const auto task = [&] { ++ran; };
  resources.startThread(task).join();
  try {
    resources.startThread(task).join();
    // Reached only if the start did not throw, so a refusal that goes unnoticed fails the test.
    ADD_FAILURE() << "the second start did not fail";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
  }
  resources.startThread(task).join();
  EXPECT_EQ(ran.load(), 2);
}

// One row of the table: total, minPerThread and threads go into the Split, while parts and share
// are what must come out of it.
struct SplitCase {
  std::size_t total;
  std::size_t minPerThread;
  int threads;
  std::size_t parts;
  std::size_t share;
};

// For 1000 items, a minimum of 300 and 7 threads, 1000 / 300 allows 3 parts and the share is 1000
// / 3 rounded up, 334. A total of 0 still gives one part, with a share of 0, so callers can count
// on parts being at least 1.
TEST(Split, CutsIntoAtMostThreadsPartsOfAtLeastTheMinimum) {
  // Worked out by hand: parts = clamp(total / min, 1, threads), share = ceil(total / parts),
  // then parts = ceil(total / share).
  const SplitCase cases[] = {
      {1000, 100, 7, 7, 143},  // 10 parts allowed, 7 threads
      {1000, 100, 1, 1, 1000}, {1000, 100, 2, 2, 500},
      {1000, 300, 7, 3, 334},  {50, 100, 7, 1, 50},  // too little to split
      {0, 100, 4, 1, 0},       {10, 1, 4, 4, 3},
      {9, 1, 16, 9, 1},        {1000, 100, 0, 1, 1000},  // no thread asked for: one part
  };
  for (const SplitCase& c : cases) {
    const spline::platform::Split split(c.total, c.minPerThread, Resources(c.threads));
    // Names the row in the message of any check that fails below, since the checks are the same
    // for each row.
    SCOPED_TRACE(std::to_string(c.total) + " by " + std::to_string(c.minPerThread) + " on " +
                 std::to_string(c.threads));
    EXPECT_EQ(split.parts, c.parts);
    EXPECT_EQ(split.share, c.share);
    // The last part must be cut off at the total, because the share is rounded up: 7 parts of 143
    // would reach 1001, and 4 parts of 3 would reach 12 where the total is 10.
    EXPECT_EQ(split.end(split.parts - 1), c.total);
  }
}

// Runs parallelFor over [0, total) and counts the calls of each index.
std::vector<int> visits(const spline::platform::Split& split) {
  // One counter for each index, all starting at 0, so a skipped index stays 0 and a repeated one
  // goes above 1.
  std::vector<int> count(split.count);
  // Asks for as many threads as the split has parts, so the caller's thread count carries over
  // through the split alone.
  spline::platform::parallelFor(Resources(static_cast<int>(split.parts)), split,
                                [&](std::size_t, std::size_t first, std::size_t last) {
                                  for (std::size_t i = first; i < last; ++i) {
                                    // A plain int is enough: the parts cover separate ranges, so
                                    // no two threads write the same element, and the counts are
                                    // read after parallelFor has returned.
                                    ++count[i];
                                  }
                                });
  return count;
}

TEST(ParallelFor, DoesEveryIndexOnceOnEveryCountOfThreads) {
  for (const int threads : {1, 2, 7}) {
    // 7000 items with a minimum of 1000 allow up to 7 parts, so for 1, 2 and 7 threads the number
    // of parts is the number of threads, with shares of 7000, 3500 and 1000.
    const spline::platform::Split split(7000, 1000, Resources(threads));
    EXPECT_EQ(split.parts, static_cast<std::size_t>(threads));
    const std::vector<int> count = visits(split);
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 1; }))
        << threads << " threads";
  }
}

TEST(ParallelFor, ARefusedThreadLeavesItsPartToTheCallingThread) {
  // Of the 7 parts, part 0 belongs to the calling thread, so refusing starts 1 to 6 covers the
  // loss of a thread for each of the other parts.
  for (int k = 1; k <= 6; ++k) {
    // Made anew for each k, because a pool is started once and a refusal can therefore be met only
    // in a fresh one.
    const Resources resources(7, refusingStart(k));
    const spline::platform::Split split(7000, 1000, resources);
    // Each part writes its own element, and the caller reads them after the loop has ended, so no
    // lock is needed.
    std::vector<std::thread::id> ranOn(split.parts);
    std::vector<int> count(split.count);
    spline::platform::parallelFor(resources, split,
                                  [&](std::size_t part, std::size_t first, std::size_t last) {
                                    ranOn[part] = std::this_thread::get_id();
                                    for (std::size_t i = first; i < last; ++i) {
                                      ++count[i];
                                    }
                                  });
    SCOPED_TRACE("start " + std::to_string(k) + " refused");
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 1; }));
    // Parts 1 .. k - 1 had threads; part 0 and parts k .. 6 ran on the calling thread.
    for (std::size_t part = 0; part < split.parts; ++part) {
      // With k = 3, parts 1 and 2 ran on workers, and parts 0, 3, 4, 5 and 6 on the caller. One
      // refused start thus sends the later parts to the caller too, although the hook would let
      // later starts through.
      const bool onCaller = part == 0 || part >= static_cast<std::size_t>(k);
      EXPECT_EQ(ranOn[part] == std::this_thread::get_id(), onCaller) << "part " << part;
    }
  }
}

TEST(ParallelFor, RethrowsTheLowestPartsExceptionAfterEveryPartHasEnded) {
  for (const int threads : {1, 2, 7}) {
    const Resources resources(threads);
    const spline::platform::Split split(7000, 1000, resources);
    // Atomic because the parts that do not fail add their lengths at the same time.
    std::atomic<std::size_t> done{0};
    try {
      spline::platform::parallelFor(resources, split,
                                    [&](std::size_t part, std::size_t first, std::size_t last) {
                                      // Of 7 parts, 6 and 3 throw; of 2 parts, both conditions
                                      // name part 1; of 1 part, both name part 0. The higher part
                                      // is listed first, but the choice of exception must go by
                                      // part number and not by which was thrown first.
                                      if (part == split.parts - 1 || part == split.parts / 2) {
                                        throw std::runtime_error("part " + std::to_string(part));
                                      }
                                      done += last - first;
                                    });
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& error) {
      // parts / 2 is never above parts - 1 here, so it is the lowest failing part: 0, 1 and 3 for
      // 1, 2 and 7 threads.
      EXPECT_EQ(std::string(error.what()), "part " + std::to_string(split.parts / 2));
    }
    // The parts that did not fail: none of 1 part; part 0 (3500) of 2, where part 1 is
    // both failing ones; all but parts 3 and 6 (1000 each) of 7.
    const std::size_t notFailed = threads == 1 ? 0 : threads == 2 ? 3500 : 5000;
    // The total is complete at this point only if parallelFor held the exception back until the
    // other parts had finished. With 7 threads that is 7000 - 2 * 1000 = 5000.
    EXPECT_EQ(done.load(), notFailed) << threads << " threads";
  }
}

// Rounds of the parsing threads: task i adds round + 1 to its slot, so that after the
// rounds each slot holds the sum.
void runRounds(spline::platform::ParsingThreads& threads, int rounds) {
  // Each start() hands out a round and the finish() after it waits for that round to end. The two
  // must stay paired, and an exception from a task comes out of finish().
  for (int round = 0; round < rounds; ++round) {
    threads.start();
    threads.finish();
  }
}

TEST(ParsingThreads, RunEveryTaskOnceARound) {
  for (const std::size_t count : {1U, 2U, 7U}) {
    // This vector, ranOn and round are declared before the threads object so that they outlive it:
    // its destructor may still be waiting for tasks that write to them.
    std::vector<int> sums(count);
    std::vector<std::thread::id> ranOn(count);
    int round = 0;  // read by the tasks only between start() and finish()
    spline::platform::ParsingThreads threads(Resources(static_cast<int>(count)), count,
                                             [&](std::size_t i) {
                                               // Each task writes only its own slot, and finish()
                                               // ends the round before the next begins, so a plain
                                               // int will do.
                                               sums[i] += round + 1;
                                               ranOn[i] = std::this_thread::get_id();
                                             });
    // Unlike parallelFor, where the caller takes part 0, each task here has a thread of its own
    // when no start is refused.
    EXPECT_EQ(threads.threads(), count);
    // The step to the next round comes after finish(), when no task is reading the variable, so
    // all tasks of a round see the same value. runRounds() is not used because its counter is not
    // visible to the tasks.
    for (; round < 3; ++round) {
      threads.start();
      threads.finish();
    }
    EXPECT_EQ(sums, std::vector<int>(count, 1 + 2 + 3));
    for (const std::thread::id id : ranOn) {
      // With all starts granted, the caller is free between start() and finish(), so no task may
      // have run on it.
      EXPECT_NE(id, std::this_thread::get_id());
    }
  }
}

TEST(ParsingThreads, ARefusedThreadLeavesItsTaskToTheCallingThread) {
  // k = 1 is the extreme case: no thread at all, and all four tasks fall to the caller.
  for (int k = 1; k <= 4; ++k) {
    std::vector<int> runs(4);
    std::vector<std::thread::id> ranOn(4);
    spline::platform::ParsingThreads threads(Resources(4, refusingStart(k)), 4, [&](std::size_t i) {
      ++runs[i];
      ranOn[i] = std::this_thread::get_id();
    });
    SCOPED_TRACE("start " + std::to_string(k) + " refused");
    // The checks below work out from k - 1 which tasks had a thread, so they would mean nothing if
    // this number were wrong.
    ASSERT_EQ(threads.threads(), static_cast<std::size_t>(k - 1));
    // Several rounds, because the tasks without a thread have to be taken over by the caller in
    // each round and not just in the first.
    runRounds(threads, 3);
    EXPECT_EQ(runs, std::vector<int>(4, 3));
    for (std::size_t i = 0; i < 4; ++i) {
      // With k = 3, tasks 0 and 1 ran on threads, and tasks 2 and 3 on the caller.
      EXPECT_EQ(ranOn[i] == std::this_thread::get_id(), i >= static_cast<std::size_t>(k - 1));
    }
  }
}

TEST(ParsingThreads, FinishRethrowsATasksExceptionAndTheThreadsGoOn) {
  // Starts are counted from 1, so 0 names none of them and the failing tasks run on workers. With
  // 3, tasks 2 and 3 fall to the caller, so exceptions arise on workers and on the caller in the
  // same round.
  for (const int refusedStart : {0, 3}) {
    std::vector<int> runs(4);
    // Read by the tasks and changed only between finish() and the next start(), when no task is
    // running, so it needs no atomic.
    bool failing = true;
    spline::platform::ParsingThreads threads(Resources(4, refusingStart(refusedStart)), 4,
                                             [&](std::size_t i) {
                                               // Counted before the throw, so that a failing task
                                               // counts as having run.
                                               ++runs[i];
                                               // Tasks 1, 2 and 3 all throw while the caller gets a
                                               // single exception from finish(). Task 0 succeeds
                                               // beside them.
                                               if (failing && i >= 1) {
                                                 throw std::bad_alloc();
                                               }
                                             });
    threads.start();
    EXPECT_THROW(threads.finish(), std::bad_alloc);
    EXPECT_EQ(runs, std::vector<int>(4, 1));  // every task of the round ran
    failing = false;
    runRounds(threads, 1);  // no exception left over from the round before
    EXPECT_EQ(runs, std::vector<int>(4, 2));
  }
}

TEST(ParsingThreads, GoWhenDestroyedInTheMiddleOfARound) {
  // Declared outside the inner block because the tasks may still be adding to it while the threads
  // object is being destroyed.
  std::atomic<int> runs{0};
  {
    spline::platform::ParsingThreads threads(Resources(7), 7, [&](std::size_t) { ++runs; });
    // No finish() follows, so the destructor has to wait for the round. The 7 below shows that it
    // lets the tasks already handed out run rather than dropping them.
    threads.start();
  }  // as when the caller's work between start() and finish() throws
  EXPECT_EQ(runs.load(), 7);
}

// Blocks for the ordered writer: block b is the text "<b>:" and then b % 7 + 1 letters.
struct Block {
  // Set by the writer's next(); the text of the block follows from this number alone.
  int number = 0;
};
// Room for one formatted block. The longest text in these tests, such as that of block 4996, is
// four digits, a colon and 7 letters: 12 characters, well within the bound.
constexpr std::size_t kBlockBytes = 32;

// Writes the text at out and returns the position after its last character, with no terminating
// zero; the writer takes the length from that end. Block 8 gives "8:ii": 8 % 7 + 1 = 2 letters,
// and 'a' + 8 is 'i'. The buffer size is not checked here, so the text has to fit by construction.
char* formatBlock(const Block& block, char* out) {
  const std::string text = std::to_string(block.number) + ":" +
                           std::string(static_cast<std::size_t>(block.number % 7 + 1),
                                       static_cast<char>('a' + block.number % 26));
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The text of blocks 0 to blocks - 1 one after another: 3 gives "0:a1:bb2:ccc". It repeats the
// rule of formatBlock() instead of calling it, so a change to one has to be made in the other.
// Lengths and letters differ between neighbours, so a swapped, lost or cut block shows in the
// comparison.
std::string expectedText(int blocks) {
  std::string text;
  for (int b = 0; b < blocks; ++b) {
    text += std::to_string(b) + ":" +
            std::string(static_cast<std::size_t>(b % 7 + 1), static_cast<char>('a' + b % 26));
  }
  return text;
}

// A next() that gives out blocks 0 .. count - 1.
struct Counter {
  int count;
  // The number of the next block. It is a plain int, so the writer must not call next() from two
  // threads at once.
  int given = 0;
  bool operator()(Block& block) {
    // The end leaves the block untouched and the counter as it is, so a further call returns false
    // again.
    if (given == count) {
      return false;
    }
    block.number = given++;
    return true;
  }
};

TEST(WriteInOrder, KeepsTheOrderAndHoldsAtMostTwoBlocksAThread) {
  constexpr int kBlocks = 5000;
  const std::string expected = expectedText(kBlocks);
  for (const int threads : {1, 2, 3, 7}) {
    std::string text;
    std::atomic<int> held{0};  // blocks formatted, or being formatted, and not yet written
    std::atomic<int> mostHeld{0};
    const bool written = spline::platform::writeInOrder<Block>(
        Resources(threads), kBlockBytes, Counter{kBlocks},
        [&](const Block& block, char* out) {
          // Raised before the formatting, so that a block still being formatted counts as held.
          const int now = ++held;
          int most = mostHeld.load();
          // Raises the maximum without a lock. A failed exchange loads the current value into
          // most, so the loop ends once this thread has stored its count or another has stored one
          // at least as high.
          while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
          }
          return formatBlock(block, out);
        },
        [&](std::string_view piece) {
          text += piece;
          // Lowered only after the piece has been taken over, so a block waiting for its turn
          // still counts. The string beside it has no lock, because the writes must come one at a
          // time.
          --held;
          return true;
        });
    EXPECT_TRUE(written);
    EXPECT_EQ(text, expected) << threads << " threads";
    // With 7 threads at most 14 of the 5000 blocks may be in memory at once. The bound keeps a
    // slow write from letting formatted blocks pile up.
    EXPECT_LE(mostHeld.load(), std::max(1, 2 * threads)) << threads << " threads";
  }
}

TEST(WriteInOrder, WritesNothingForNoBlocks) {
  for (const int threads : {1, 7}) {
    // Counts calls, so that even a write of an empty piece would be noticed. The result must still
    // be true: having nothing to write is a success.
    int writes = 0;
    EXPECT_TRUE(spline::platform::writeInOrder<Block>(
        Resources(threads), kBlockBytes, Counter{0}, formatBlock,
        [&](std::string_view) { return ++writes > 0; }));
    EXPECT_EQ(writes, 0);
  }
}

TEST(WriteInOrder, HoldsABlockThatFillsItsBufferExactly) {
  // Every block is blockBytes characters: the bound itself.
  for (const int threads : {1, 2, 7}) {
    std::string text;
    const bool written = spline::platform::writeInOrder<Block>(
        Resources(threads), kBlockBytes, Counter{100},
        [](const Block& block, char* out) {
          std::memset(out, 'a' + block.number % 26, kBlockBytes);
          // The end lies exactly one past the last byte of the buffer, the furthest a block may
          // reach.
          return out + kBlockBytes;
        },
        [&](std::string_view piece) {
          text += piece;
          return true;
        });
    EXPECT_TRUE(written);
    // Stops the test here if the text is too short, because substr() below throws when its start
    // lies beyond the end.
    ASSERT_EQ(text.size(), 100 * kBlockBytes);
    for (std::size_t b = 0; b < 100; ++b) {
      EXPECT_EQ(text.substr(b * kBlockBytes, kBlockBytes),
                std::string(kBlockBytes, static_cast<char>('a' + b % 26)));
    }
  }
}

#ifndef NDEBUG
// Present only in builds without NDEBUG, because the check itself is a debug one. The last
// argument is matched against the output of the dying process, so the message has to contain that
// word.
TEST(WriteInOrderDeathTest, ABlockBeyondItsBufferFailsTheDebugCheck) {
  // This style runs the test again in a new process instead of going on from a fork, which matters
  // in a program that has already started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The end is only reported, never written to: nothing beyond the buffer is touched.
  EXPECT_DEATH((void)spline::platform::writeInOrder<Block>(
                   Resources(1), kBlockBytes, Counter{1},
                   [](const Block&, char* out) { return out + kBlockBytes + 1; },
                   [](std::string_view) { return true; }),
               "blockBytes");
}
#endif

TEST(WriteInOrder, StopsAtTheFirstFailedWrite) {
  for (const int threads : {1, 2, 7}) {
    for (const int failing : {1, 2, 50}) {
      // A plain int, since the writes come one after another and it is read after the call has
      // returned.
      int writes = 0;
      // Atomic because blocks are formatted on several threads. With 7 threads and a failure at
      // the first write, at most 1 + 14 of the 5000 blocks may be formatted.
      std::atomic<int> formatted{0};
      std::string text;
      const bool written = spline::platform::writeInOrder<Block>(
          Resources(threads), kBlockBytes, Counter{5000},
          [&](const Block& block, char* out) {
            ++formatted;
            return formatBlock(block, out);
          },
          [&](std::string_view piece) {
            // Added before the failure is reported, so the text includes the block of the failed
            // write. That is why it is compared with expectedText(failing).
            text += piece;
            // For failing = 2, the first call gives 1 < 2, true, and the second 2 < 2, false.
            return ++writes < failing;
          });
      SCOPED_TRACE(std::to_string(threads) + " threads, write " + std::to_string(failing));
      EXPECT_FALSE(written);
      // Neither a retry nor a later block may reach the write once it has failed.
      EXPECT_EQ(writes, failing);
      EXPECT_EQ(text, expectedText(failing));
      // No block is formatted beyond the ones the slots could hold.
      EXPECT_LE(formatted.load(), failing + std::max(1, 2 * threads));
    }
  }
}

TEST(WriteInOrder, AWriteThatThrowsStopsEveryThread) {
  for (const int threads : {1, 2, 7}) {
    int writes = 0;
    EXPECT_THROW((void)spline::platform::writeInOrder<Block>(Resources(threads), kBlockBytes,
                                                             Counter{5000}, formatBlock,
                                                             [&](std::string_view) {
                                                               // The first two writes succeed and the third throws,
                                                               // while other threads may be formatting or waiting
                                                               // for their turn. The call has to end them all
                                                               // before the exception goes on to the caller.
                                                               if (++writes == 3) {
                                                                 throw std::runtime_error("lost");
                                                               }
                                                               return true;
                                                             }),
                 std::runtime_error);
    // Exactly 3: blocks that were already formatted when the write threw are dropped.
    EXPECT_EQ(writes, 3) << threads << " threads";
  }
}

TEST(WriteInOrder, AnExceptionInABlockReachesTheCallerAndNothingAfterItIsWritten) {
  for (const int threads : {1, 2, 7}) {
    // The first block, the second, one in the middle and the last of the 5000, so the failure
    // falls both before anything is written and at the very end.
    for (const int failing : {0, 1, 40, 4999}) {
      std::string text;
      EXPECT_THROW((void)spline::platform::writeInOrder<Block>(
                       Resources(threads), kBlockBytes, Counter{5000},
                       [&](const Block& block, char* out) {
                         if (block.number == failing) {
                           throw std::bad_alloc();
                         }
                         return formatBlock(block, out);
                       },
                       [&](std::string_view piece) {
                         text += piece;
                         return true;
                       }),
                   std::bad_alloc);
      SCOPED_TRACE(std::to_string(threads) + " threads, block " + std::to_string(failing));
      // What was written is the text of the blocks before, in order.
      EXPECT_LE(text.size(), expectedText(failing).size());
      // Only a prefix is required, because earlier blocks may still be unwritten when the
      // exception stops the work. For block 0 the expected text is empty, so nothing at all may
      // have been written.
      EXPECT_EQ(text, expectedText(failing).substr(0, text.size()));
    }
  }
}

TEST(WriteInOrder, AnExceptionFromNextReachesTheCaller) {
  for (const int threads : {1, 2, 7}) {
    int given = 0;
    EXPECT_THROW((void)spline::platform::writeInOrder<Block>(
                     Resources(threads), kBlockBytes,
                     [&](Block& block) {
                       // Blocks 0 to 99 are given out first, so the exception comes while work is
                       // under way. Its type differs from those of the other tests and has to
                       // reach the caller unchanged.
                       if (given == 100) {
                         throw std::length_error("no more room");
                       }
                       block.number = given++;
                       return true;
                     },
                     formatBlock, [](std::string_view) { return true; }),
                 std::length_error);
  }
}

TEST(WriteInOrder, ARefusedThreadLeavesTheWorkToTheOthers) {
  const std::string expected = expectedText(3000);
  for (const int threads : {2, 7}) {
    for (int k = 1; k <= threads; ++k) {
      std::string text;
      // Guards the list below, which the formatting threads share.
      std::mutex threadsMutex;
      // Holds each thread that formatted a block once, so its size is the number of such threads.
      // Only an upper limit is checked on it, since a worker that started may still find no block
      // left to take.
      std::vector<std::thread::id> formatters;
      const bool written = spline::platform::writeInOrder<Block>(
          Resources(threads, refusingStart(k)), kBlockBytes, Counter{3000},
          [&](const Block& block, char* out) {
            {
              // Held for the look-up alone and released before formatBlock(), so that the
              // formatting itself can still overlap.
              const std::lock_guard lock(threadsMutex);
              if (std::find(formatters.begin(), formatters.end(), std::this_thread::get_id()) ==
                  formatters.end()) {
                formatters.push_back(std::this_thread::get_id());
              }
            }
            return formatBlock(block, out);
          },
          [&](std::string_view piece) {
            text += piece;
            return true;
          });
      SCOPED_TRACE(std::to_string(threads) + " threads, start " + std::to_string(k) + " refused");
      EXPECT_TRUE(written);
      EXPECT_EQ(text, expected);
      // The k - 1 workers that started, or the calling thread alone when none did.
      EXPECT_LE(formatters.size(), static_cast<std::size_t>(std::max(k - 1, 1)));
      if (k == 1) {
        // With the first start refused there are no workers, so the caller has to do all the
        // formatting and must be the one entry in the list.
        EXPECT_EQ(formatters, std::vector<std::thread::id>{std::this_thread::get_id()});
      }
    }
  }
}

}  // namespace

// The pool of a run's threads is started once: however many calls hand it work, its
// threads are started by the first, one a thread of the run, and never again.
TEST(ThreadPool, IsStartedOnceForEveryCallOfTheRun) {
  // Shared ownership, because the hook holds a copy of the pointer and may live as long as the
  // Resources and their copies.
  auto starts = std::make_shared<std::atomic<int>>(0);
  // This hook counts the starts and throws nothing, so each start goes ahead.
  const Resources resources(5, [starts] { ++*starts; });
  EXPECT_EQ(starts->load(), 0);  // nothing started before it is needed
  std::vector<int> count(5000);
  for (int call = 0; call < 20; ++call) {
    // 5000 items with a minimum of 1000 on 5 threads make 5 parts of 1000. Each call adds 1 to
    // each index, which gives 20 after the loop.
    spline::platform::parallelFor(resources, {count.size(), 1000, resources},
                                  [&](std::size_t, std::size_t first, std::size_t last) {
                                    for (std::size_t i = first; i < last; ++i) {
                                      ++count[i];
                                    }
                                  });
    // Built and destroyed in each turn, so the object must borrow the pool's threads: its end may
    // not stop them, nor may the next one start others.
    spline::platform::ParsingThreads threads(resources, 5, [](std::size_t) {});
    threads.start();
    threads.finish();
  }
  // Five, one for each thread of the run, although parallelFor runs part 0 on the caller.
  EXPECT_EQ(starts->load(), 5);
  EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 20; }));
  // A copy with fewer threads works on the same pool.
  const Resources fewer = resources.atMost(2);
  // Two threads give two parts of 2500. The count of each index goes from 20 to 21, and the number
  // of starts must not move.
  spline::platform::parallelFor(fewer, {count.size(), 1000, fewer},
                                [&](std::size_t, std::size_t first, std::size_t last) {
                                  for (std::size_t i = first; i < last; ++i) {
                                    ++count[i];
                                  }
                                });
  EXPECT_EQ(starts->load(), 5);
  EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 21; }));
}

// Work that a pool's task hands on runs on that task's thread: a worker never waits for
// work queued behind itself.
TEST(ThreadPool, ALoopInsideAPartRunsOnItsThread) {
  const Resources resources(4);
  // Four items with a minimum of 1 on 4 threads: four outer parts of one item each. The inner
  // split gives four parts of 1000.
  const spline::platform::Split outer(4, 1, resources);
  const spline::platform::Split inner(4000, 1000, resources);
  // One row for each outer part. The inner loops of different parts run at the same time and would
  // otherwise add to the same counters.
  std::vector<std::vector<int>> count(outer.parts, std::vector<int>(inner.count));
  std::vector<std::thread::id> outerOn(outer.parts);
  std::vector<std::vector<std::thread::id>> innerOn(outer.parts,
                                                    std::vector<std::thread::id>(inner.parts));
  spline::platform::parallelFor(resources, outer, [&](std::size_t part, std::size_t, std::size_t) {
    outerOn[part] = std::this_thread::get_id();
    // Uses the same resources as the outer loop. If a worker queued these parts and waited for
    // them, all the workers could end up waiting for one another.
    spline::platform::parallelFor(resources, inner,
                                  [&](std::size_t innerPart, std::size_t first, std::size_t last) {
                                    innerOn[part][innerPart] = std::this_thread::get_id();
                                    for (std::size_t i = first; i < last; ++i) {
                                      ++count[part][i];
                                    }
                                  });
  });
  ASSERT_EQ(outer.parts, 4U);
  for (std::size_t part = 0; part < outer.parts; ++part) {
    EXPECT_TRUE(std::all_of(count[part].begin(), count[part].end(), [](int c) { return c == 1; }));
    // Part 0 runs on the calling thread, whose loops may still use the pool.
    for (std::size_t innerPart = 0; part > 0 && innerPart < inner.parts; ++innerPart) {
      EXPECT_EQ(innerOn[part][innerPart], outerOn[part]) << "part " << part;
    }
  }
}

TEST(ForEachChunk, RunsEveryChunkOnceOnEveryCountOfThreads) {
  // 64 threads against as few as 1 chunk covers threads that find nothing to do, and 1 thread
  // against 500 chunks covers the caller doing everything.
  for (const int threads : {1, 2, 3, 8, 64}) {
    const Resources resources(threads);
    for (const std::size_t chunks :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{500}}) {
      // Atomic because which thread takes a chunk is not fixed; a chunk taken twice would then
      // show up as a count of 2.
      std::vector<std::atomic<int>> count(chunks);
      spline::platform::forEachChunk(resources, chunks,
                                     [&](std::size_t chunk) { count[chunk].fetch_add(1); });
      for (std::size_t c = 0; c < chunks; ++c) {
        EXPECT_EQ(count[c].load(), 1) << threads << " threads, chunk " << c << " of " << chunks;
      }
    }
  }
}

// The finish waits for the chunks, not for the workers: with every worker held by a task
// that waits for the loop to end first, the calling thread takes every chunk and returns.
TEST(ForEachChunk, ReturnsWhileEveryWorkerIsBusyElsewhere) {
  const Resources resources(4);
  const std::size_t workers = spline::platform::poolWorkers(resources);
  // The test below needs one blocking task on each worker, so it depends on knowing their exact
  // number.
  ASSERT_EQ(workers, 4U);
  std::mutex mutex;
  std::condition_variable released;
  bool loopEnded = false;
  std::atomic<std::size_t> held{0};
  for (std::size_t w = 0; w < workers; ++w) {
    // Posted to worker w by its number, so that each worker gets exactly one task and none stays
    // free.
    resources.pool()->post(w, [&] {
      held.fetch_add(1);
      std::unique_lock lock(mutex);
      // The condition is tested under the lock before waiting, so a worker that arrives after the
      // flag is set does not wait at all.
      released.wait(lock, [&] { return loopEnded; });
    });
  }
  // The loop may begin only when all the workers are held. A worker still free could take a chunk,
  // and the check of thread ids below would fail by chance.
  while (held.load() != workers) {
    std::this_thread::yield();
  }
  std::vector<std::thread::id> ranOn(40);
  // Has to return with no help from the pool. If it waited for a worker, the flag below would
  // never be set and the test would hang.
  spline::platform::forEachChunk(resources, ranOn.size(), [&](std::size_t chunk) {
    ranOn[chunk] = std::this_thread::get_id();
  });
  {
    const std::lock_guard lock(mutex);
    // Set under the mutex, so the change cannot fall between a worker's test of the flag and its
    // going to sleep, which would lose the wake-up.
    loopEnded = true;
  }
  // All the workers wait on the one condition, so waking a single one would leave the others held.
  released.notify_all();
  for (const std::thread::id id : ranOn) {
    EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(ForEachChunk, RethrowsTheLowestChunksExceptionAfterEveryChunkHasRun) {
  const Resources resources(6);
  std::vector<std::atomic<int>> count(100);
  try {
    spline::platform::forEachChunk(resources, count.size(), [&](std::size_t chunk) {
      // Counted before the throw, so the two failing chunks count as run as well.
      count[chunk].fetch_add(1);
      // Either chunk may throw first, depending on the threads. The caller must see chunk 31 in
      // both cases, so the result does not vary from run to run.
      if (chunk == 31 || chunk == 77) {
        throw std::runtime_error("chunk " + std::to_string(chunk));
      }
    });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "chunk 31");
  }
  for (std::size_t c = 0; c < count.size(); ++c) {
    // An exception does not cancel the rest: all 100 chunks have run, including those after 31.
    EXPECT_EQ(count[c].load(), 1) << "chunk " << c;
  }
}
