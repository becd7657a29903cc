#pragma once

// Text made of blocks that can be formatted independently, written in their order: worker
// threads format the blocks into a ring of buffers while the calling thread writes them
// out, one after the other. The output is the same bytes whatever the number of threads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace app {

// Writes every block that next() describes, in order. next(Block&) is called in order, one
// call at a time, and returns false after the last block; format(block, out) writes at most
// blockBytes characters at out, returns their end, and may run on any thread at once with
// other blocks; write(text) returns false when the output failed, which ends the run. With
// one thread everything runs on the calling thread. Returns whether every write succeeded.
template <typename Block, typename Next, typename Format, typename Write>
bool writeInOrder(int threads, std::size_t blockBytes, Next next, Format format, Write write) {
  if (threads <= 1) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(blockBytes);
    Block block;
    while (next(block)) {
      const char* end = format(block, buffer.get());
      if (!write(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())))) {
        return false;
      }
    }
    return true;
  }

  // Block b is formatted into slot b % slots; it may be claimed once block b - slots has
  // been written, so that each slot holds one block at a time.
  struct Slot {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    std::int64_t ready = -1;  // the block whose text the slot holds
  };
  const auto slotCount = static_cast<std::size_t>(threads) * 2;
  std::vector<Slot> slots(slotCount);
  for (Slot& slot : slots) {
    slot.text = std::make_unique_for_overwrite<char[]>(blockBytes);
  }
  std::mutex mutex;
  std::condition_variable slotFreed;   // workers wait for a slot to claim
  std::condition_variable blockReady;  // the writer waits for the next block
  std::int64_t claimed = 0;            // blocks handed to workers
  std::int64_t written = 0;            // blocks written out
  std::optional<std::int64_t> total;   // known once next() has said there are no more
  bool stop = false;

  const auto work = [&] {
    Block block;
    for (;;) {
      std::int64_t b = 0;
      {
        std::unique_lock lock(mutex);
        slotFreed.wait(lock, [&] {
          return stop || total.has_value() ||
                 claimed < written + static_cast<std::int64_t>(slotCount);
        });
        if (stop || total.has_value() || !next(block)) {
          if (!stop && !total.has_value()) {
            total = claimed;
            slotFreed.notify_all();
            blockReady.notify_one();
          }
          return;
        }
        b = claimed++;
      }
      Slot& slot = slots[static_cast<std::size_t>(b) % slotCount];
      const char* end = format(block, slot.text.get());
      {
        const std::lock_guard lock(mutex);
        slot.size = static_cast<std::size_t>(end - slot.text.get());
        slot.ready = b;
      }
      blockReady.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back(work);
  }

  bool ok = true;
  for (std::int64_t b = 0;; ++b) {
    Slot& slot = slots[static_cast<std::size_t>(b) % slotCount];
    {
      std::unique_lock lock(mutex);
      blockReady.wait(lock, [&] { return slot.ready == b || (total.has_value() && b == *total); });
      if (slot.ready != b) {
        break;  // every block is written
      }
    }
    ok = write(std::string_view(slot.text.get(), slot.size));
    {
      const std::lock_guard lock(mutex);
      written = b + 1;
      stop = !ok;
    }
    if (ok) {
      slotFreed.notify_one();
    } else {
      slotFreed.notify_all();
    }
    if (!ok) {
      break;
    }
  }
  return ok;  // the workers are joined here, as they go out of scope
}

}  // namespace app
