#pragma once

// The physical lines of a stream, read through one buffer that grows only for a line
// longer than itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace input::detail {

class LineReader {
 public:
  explicit LineReader(std::FILE* stream);

  // The next line without its LF or CRLF, and without the byte-order mark on line 1.
  // Returns false at the end of the input. Throws InputError when the stream fails.
  bool next(std::string_view& line);

  // The number of the line next() returned last, counting from 1.
  [[nodiscard]] std::int64_t lineNumber() const { return lineNumber_; }

 private:
  bool fill();  // reads more after the unread part; false at the end of the input

  std::FILE* stream_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread part is buffer_[begin_ .. end_)
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::int64_t lineNumber_ = 0;
};

}  // namespace input::detail
