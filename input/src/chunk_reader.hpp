#pragma once

// A stream read as runs of whole lines, through one buffer that grows only for a line
// longer than itself.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace input::detail {

class ChunkReader {
 public:
  ChunkReader(std::FILE* stream, std::size_t chunkBytes);

  // The next run of whole lines, each with its LF; at the end of the input the last line
  // may lack it. A UTF-8 byte-order mark at the very start is left out. The text stays
  // valid until the next call. Returns false at the end of the input; throws InputError
  // when the stream fails.
  bool next(std::string_view& text);

 private:
  bool fill();  // reads more after the unread part; false at the end of the input

  std::FILE* stream_;
  // Not cleared: only the part read into is ever touched, so a large buffer costs a small
  // input nothing.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t chunkBytes_;
  std::size_t begin_ = 0;  // the unread part is buffer_[begin_ .. end_)
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool started_ = false;
};

}  // namespace input::detail
