#pragma once

// Reading a regular file at given offsets, so that several threads can each read their own
// part of it at once, into buffers aligned for the system's copy.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace spline::platform {

// The size in bytes of the file behind stream, when it is a regular file (not a pipe, a
// terminal or standard input fed by one).
std::optional<std::uint64_t> regularFileSize(std::FILE* stream);

// What readAt did: the bytes read (fewer than asked only at the end of the file), or the
// errno of the failed read.
struct ReadResult {
  std::size_t bytes = 0;
  int error = 0;
};

// Reads up to bytes bytes of the file behind stream, from offset on, into out; the
// stream's own position and buffer are left as they are. Safe on several threads at once.
ReadResult readAt(std::FILE* stream, std::uint64_t offset, char* out, std::size_t bytes);

// Asks the system to map, zeroed and writable, the whole pages within the bytes from data
// on, now, so that the first writes there take no page faults: for an array about to be
// filled, on the threads that share the range out. Advice only: where the system cannot
// (before Linux 5.14), the pages come at the first writes as usual.
void prefault(void* data, std::size_t bytes);

// The alignment of the buffers below: the system copies into an aligned destination much
// faster than into one that is not.
inline constexpr std::size_t kReadAlignment = 64;

// Uninitialised characters, the first at an address that is a multiple of kReadAlignment.
class AlignedChars {
 public:
  AlignedChars() = default;
  explicit AlignedChars(std::size_t size);

  [[nodiscard]] char* data() const { return data_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char* data) const;
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace spline::platform
