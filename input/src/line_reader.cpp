/*
 * Cuts a stream into lines without copying them: next looks for an LF in the unread bytes and
 * calls fill for more while there is none. The view handed out points into the buffer, which fill
 * may shift or reallocate, so it holds only until the following call of next.
 */
#include "line_reader.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "input/read_points.hpp"

namespace input::detail {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 18;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(std::FILE* stream) : stream_(stream), buffer_(kChunk) {}

bool LineReader::fill() {
  if (atEnd_) {
    return false;
  }
  // Keep the unread part at the front; grow only when it fills the whole buffer.
  const std::size_t unread = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
    begin_ = 0;
    end_ = unread;
  }
  // With no room left, fread would be asked for zero bytes and its 0 taken for the end of the
  // input.
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
  }
  // Cleared so that an older error's text is not reported for this read.
  errno = 0;
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(stream_) != 0) {
      const int error = errno;
      throw InputError(0, error != 0 ? std::strerror(error) : "read error");
    }
    atEnd_ = true;
    return false;
  }
  return true;
}

bool LineReader::next(std::string_view& line) {
  std::size_t searched = begin_;
  for (;;) {
    const char* const start = buffer_.data() + begin_;
    const void* const newline = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
    if (newline != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      line = std::string_view(start, length);
      begin_ += length + 1;
      break;
    }
    // When 262144 bytes hold no LF, the search goes on at offset 262144, not at the line's start.
    searched = end_ - begin_;  // after fill() the unread part starts at 0
    if (!fill()) {
      // Nothing is left after a final LF: "a\n" is one line, not two.
      if (begin_ == end_) {
        return false;
      }
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // no final newline
      begin_ = end_;
      break;
    }
  }
  ++lineNumber_;
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  return true;
}

}  // namespace input::detail
