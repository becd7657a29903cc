#pragma once

// A stream read as runs of whole lines, through two buffers taken in turn, so that the run
// handed out last stays valid while the next one is read. A buffer grows only for a line
// longer than itself.

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_reading.hpp"

namespace input::detail {

// A UTF-8 byte-order mark, left out at the very start of an input.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether an input whose first bytes (at least the first 4096, or all of it) are head needs
// what only ChunkReader does: UTF-16 to convert (its byte-order mark first), a NUL byte to
// refuse, or lines that end with a CR alone.
bool needsChunkReader(std::string_view head);

class ChunkReader {
 public:
  // The buffers start at 64 KiB, or at chunkBytes when smaller (for a short input whose size
  // is known), and double up to chunkBytes.
  ChunkReader(std::FILE* stream, std::size_t chunkBytes);

  // The next run of whole lines, each with its LF; at the end of the input the last line
  // may lack it. A UTF-8 byte-order mark at the very start is left out; after a UTF-16 one
  // the text is converted to UTF-8; when the first line ends with a CR alone, every CR is
  // given as an LF. The text stays valid until the second call after this one. Returns false
  // at the end of the input; throws InputError when the stream fails, for an input with a
  // NUL byte in its first 4096 bytes that is not UTF-16, and for UTF-16 that is broken.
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

  enum class Encoding { utf8, utf16le, utf16be };

  // Reads the input's first bytes and settles its encoding, refusing a binary input.
  void start();
  // Up to size bytes of the input as it is stored, the first bytes (read by start) first.
  std::size_t readRaw(char* out, std::size_t size);
  // Reads UTF-16 into out as UTF-8, up to room bytes; returns the bytes written.
  std::size_t readUtf16(char* out, std::size_t room);

  std::FILE* stream_;
  Encoding encoding_ = Encoding::utf8;
  bool crLines_ = false;  // lines end with CR alone
  std::string head_;      // the first bytes, read to settle the encoding
  std::size_t headUsed_ = 0;
  std::string units_;          // UTF-16 bytes read and not yet converted
  std::size_t rawOffset_ = 0;  // of the next byte read from the input, for messages
  std::size_t chunkBytes_;
  std::array<Buffer, 2> buffers_;
  std::size_t last_ = 1;   // the buffer of the run handed out last
  std::string_view tail_;  // its unread rest: the start of a line
  bool atEnd_ = false;
  bool started_ = false;
};

}  // namespace input::detail
