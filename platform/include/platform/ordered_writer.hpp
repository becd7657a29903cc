#pragma once

// Text made of blocks that can be formatted independently, written in their order: worker
// threads format the blocks into a ring of buffers while the calling thread writes them
// out, one after the other. The output is the same bytes whatever the number of threads.
//
// Bounds: every block is formatted into a buffer of blockBytes characters, which the
// caller states from its formats (the largest heading and rows a block can hold), and no
// more than 2 * threads blocks are held at once, so memory is at most 2 * threads *
// blockBytes whatever the length of the text (less where it runs out for more).

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/parallel.hpp"

namespace spline::platform {

// Writes every block that next() describes, in order. next(Block&) is called in order, one
// call at a time, and returns false after the last block; format(block, out) writes at most
// blockBytes characters at out, returns their end, and may run on any thread at once with
// other blocks; write(text) returns false when the output failed, which ends the run. With
// one thread everything runs on the calling thread. Returns whether every write succeeded.
//
// Failures stop every thread before writeInOrder returns: a failed write at once; an
// exception from next, format or write (std::bad_alloc in a block, say) once the blocks
// being formatted are done, and it is then rethrown on the calling thread (the first one,
// when several blocks throw). The workers are the run's pool's; where it has fewer (the
// system refused a start), or memory runs out for their buffers or their tasks before the
// first block, those it has do the work, or the calling thread alone: the text written is
// the same.
template <typename Block, typename Next, typename Format, typename Write>
bool writeInOrder(const Resources& resources, std::size_t blockBytes, Next next, Format format,
                  Write write) {
  const int threads = resources.threads();
  // Formats block into text, checking the caller's bound in debug builds.
  const auto formatChecked = [&](const Block& block, char* text) {
    const char* end = format(block, text);
    assert(end >= text && static_cast<std::size_t>(end - text) <= blockBytes);
    return static_cast<std::size_t>(end - text);
  };
  const auto alone = [&] {
    const auto buffer = std::make_unique_for_overwrite<char[]>(blockBytes);
    Block block;
    while (next(block)) {
      if (!write(std::string_view(buffer.get(), formatChecked(block, buffer.get())))) {
        return false;
      }
    }
    return true;
  };
  if (threads <= 1) {
    return alone();
  }
  std::size_t workers = std::min(static_cast<std::size_t>(threads), poolWorkers(resources));
  if (workers == 0) {
    return alone();
  }

  // Block b is formatted into slot b % slots; it may be claimed once block b - slots has
  // been written, so that each slot holds one block at a time.
  struct Slot {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    std::int64_t ready = -1;  // the block whose text the slot holds
  };
  // Two slots a thread; where memory runs out for them, half of those made (the rest is
  // left to what the blocks need as they are formatted and written), and as many workers
  // as slots, or the calling thread alone without any.
  std::vector<Slot> slots;
  try {
    slots.reserve(static_cast<std::size_t>(threads) * 2);
    for (std::size_t s = 0; s < slots.capacity(); ++s) {
      slots.push_back({std::make_unique_for_overwrite<char[]>(blockBytes)});
    }
  } catch (const std::bad_alloc&) {
    slots.resize(slots.size() / 2);
  }
  if (slots.empty()) {
    return alone();
  }
  const std::size_t slotCount = slots.size();
  workers = std::min(workers, slotCount);
  std::mutex mutex;
  std::condition_variable slotFreed;   // workers wait for a slot to claim
  std::condition_variable blockReady;  // the writer waits for the next block
  std::int64_t claimed = 0;            // blocks handed to workers
  std::int64_t written = 0;            // blocks written out
  std::optional<std::int64_t> total;   // known once next() has said there are no more
  bool stop = false;                   // a write failed or something threw: no more blocks
  std::exception_ptr error;            // the first exception, under mutex

  // Ends the run for every thread, after the exception of the current one if any.
  const auto stopAll = [&](std::exception_ptr thrown) {
    {
      const std::lock_guard lock(mutex);
      stop = true;
      if (thrown && !error) {
        error = std::move(thrown);
      }
    }
    slotFreed.notify_all();
    blockReady.notify_all();
  };
  const auto work = [&] {
    try {
      Block block;
      for (;;) {
        std::int64_t b = 0;
        {
          std::unique_lock lock(mutex);
          slotFreed.wait(lock, [&] {
            return stop || total.has_value() ||
                   claimed < written + static_cast<std::int64_t>(slotCount);
          });
          if (stop || total.has_value()) {
            return;
          }
          if (!next(block)) {
            total = claimed;
            slotFreed.notify_all();
            blockReady.notify_one();
            return;
          }
          b = claimed++;
        }
        Slot& slot = slots[static_cast<std::size_t>(b) % slotCount];
        const std::size_t size = formatChecked(block, slot.text.get());
        {
          const std::lock_guard lock(mutex);
          slot.size = size;
          slot.ready = b;
        }
        blockReady.notify_one();
      }
    } catch (...) {
      stopAll(std::current_exception());
    }
  };

  bool ok = true;
  {
    TaskGroup group(*resources.pool());
    std::size_t posted = 0;
    try {
      for (; posted < workers; ++posted) {
        group.post(posted, work);
      }
    } catch (const std::bad_alloc&) {
      // No room to queue more: the workers queued do the work.
    }
    if (posted == 0) {
      slots.clear();
      return alone();
    }
    try {
      for (std::int64_t b = 0;; ++b) {
        Slot& slot = slots[static_cast<std::size_t>(b) % slotCount];
        {
          std::unique_lock lock(mutex);
          blockReady.wait(
              lock, [&] { return stop || slot.ready == b || (total.has_value() && b == *total); });
          if (stop || slot.ready != b) {
            break;  // every block is written, or the run stops
          }
        }
        ok = write(std::string_view(slot.text.get(), slot.size));
        if (!ok) {
          break;
        }
        {
          const std::lock_guard lock(mutex);
          written = b + 1;
        }
        slotFreed.notify_one();
      }
    } catch (...) {
      stopAll(std::current_exception());
    }
    stopAll(nullptr);  // the workers that still wait for a slot leave
  }                    // the workers' tasks have ended here
  if (error) {
    std::rethrow_exception(error);
  }
  return ok;
}

}  // namespace spline::platform
