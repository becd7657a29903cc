#include "run.hpp"

#include <malloc.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "answers.hpp"
#include "options.hpp"
#include "platform/output.hpp"
#include "platform/parallel.hpp"
#include "refusal.hpp"
#include "report.hpp"
#include "run_output.hpp"

namespace app {
namespace {

int writeHelp() {
  return spline::platform::writeStandardOutput(usageText(), kProgram) ? kSuccess : kFailure;
}

int writeVersion() {
  return spline::platform::writeStandardOutput(
             std::string(kProgram) + " " SPLINE_REPORT_VERSION "\n", kProgram)
             ? kSuccess
             : kFailure;
}

// Many series allocate many small blocks on every thread at once, where one heap for all
// (main.cpp) would have them wait on its lock most of the run: a heap for each thread, as
// glibc makes them, at the cost of the address space each reserves. Called before the run's
// threads allocate, as glibc settles the count of heaps at the first of them.
void allowHeapPerThread(int threads) {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, threads);
#else
  static_cast<void>(threads);
#endif
}

// Says why the run stops, on standard error, and returns its exit status; a wrong command
// line also gets the hint to --help.
int complain(const Refusal& refusal) {
  std::fprintf(stderr, "%s: %s\n", kProgram, refusal.message.c_str());
  if (refusal.status == kUsage) {
    std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
  }
  return refusal.status;
}

}  // namespace

int run(std::span<const char* const> args) { return run(args, {}); }

// The run's three stages: the options; the input, the curve and its answers, every one
// checked; the picture and the report written from them. Nothing is written before the
// second stage has checked everything.
int run(std::span<const char* const> args,
        const spline::platform::Resources::StartHook& startHook) {
  try {
    const Options options = parseOptions(args);
    if (options.help) {
      return writeHelp();
    }
    if (options.version) {
      return writeVersion();
    }
    if (options.file.has_value() || options.changesReport()) {
      // The one thread count of the run, for every stage; the report does not depend on it.
      std::optional<spline::platform::Resources> threads(
          std::in_place, options.threads.value_or(spline::platform::availableThreads()), startHook);
      const spline::platform::Resources& resources = *threads;
      if (options.manySeries()) {
        allowHeapPerThread(resources.threads());
      }
      const RunSeries answers = answerRun(options, resources);
      const bool written = writeRunOutput(options, answers, resources);
      // After the last byte, the pool's threads end before the answers' large buffers are
      // freed: with no other thread of the process left to interrupt, the kernel unmaps
      // them without flushing other processors' address caches (at 10^6 points, 3 ms
      // after the last write rather than 9).
      threads.reset();
      return written ? kSuccess : kFailure;
    }
  } catch (const UsageError& error) {
    return complain({error.what(), kUsage});
  } catch (const Refusal& refusal) {
    return complain(refusal);
  } catch (const std::bad_alloc&) {
    return complain({"out of memory"});
  } catch (const std::system_error& error) {
    // What the system could not provide (a lock, say; a refused thread only means fewer
    // threads): its reason.
    return complain({error.code().message()});
  }
  // The built-in report, formatted whole and written at once.
  return spline::platform::writeStandardOutput(makeReport(), kProgram) ? kSuccess : kFailure;
}

}  // namespace app
