#pragma once

// A stream read as runs of whole lines, through two buffers taken in turn, so that the run
// handed out last stays valid while the next one is read. A buffer grows only for a line
// longer than itself.

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/file_reading.hpp"

namespace input::detail {

// A UTF-8 byte-order mark, left out at the very start of an input.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class ChunkReader {
 public:
  ChunkReader(std::FILE* stream, std::size_t chunkBytes);

  // The next run of whole lines, each with its LF; at the end of the input the last line
  // may lack it. A UTF-8 byte-order mark at the very start is left out. The text stays
  // valid until the second call after this one. Returns false at the end of the input;
  // throws InputError when the stream fails.
  bool next(std::string_view& text);

 private:
  struct Buffer {
    // Not cleared: only the part read into is ever touched, so that a large buffer costs a
    // small input nothing. Aligned, and the text starts where the reads after it land on
    // an aligned address.
    spline::platform::AlignedChars data;
    std::size_t capacity = 0;
  };

  // Makes room for at least size characters, keeping the first kept ones.
  static void reserve(Buffer& buffer, std::size_t size, std::size_t kept);
  // Reads into buffer from offset end on, until it is full or the input ends; returns the
  // new end.
  std::size_t fill(Buffer& buffer, std::size_t end);

  std::FILE* stream_;
  std::size_t chunkBytes_;
  std::array<Buffer, 2> buffers_;
  std::size_t last_ = 1;   // the buffer of the run handed out last
  std::string_view tail_;  // its unread rest: the start of a line
  bool atEnd_ = false;
  bool started_ = false;
};

}  // namespace input::detail
