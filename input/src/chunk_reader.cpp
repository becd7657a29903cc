#include "chunk_reader.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "input/read_points.hpp"

namespace input::detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ChunkReader::ChunkReader(std::FILE* stream, std::size_t chunkBytes)
    : stream_(stream), buffer_(chunkBytes) {}

bool ChunkReader::fill() {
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
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
  }
  while (end_ < buffer_.size()) {
    errno = 0;
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
    end_ += got;
    if (got == 0) {
      if (std::ferror(stream_) != 0) {
        const int error = errno;
        throw InputError(0, error != 0 ? std::strerror(error) : "read error");
      }
      atEnd_ = true;
      break;
    }
  }
  return end_ > unread;
}

bool ChunkReader::next(std::string_view& text) {
  for (;;) {
    // The unread part up to its last newline is a run of whole lines.
    const std::string_view unread(buffer_.data() + begin_, end_ - begin_);
    const std::size_t last = unread.rfind('\n');
    if (last != std::string_view::npos && (end_ == buffer_.size() || atEnd_)) {
      text = unread.substr(0, last + 1);
      begin_ += last + 1;
      break;
    }
    if (!fill()) {
      if (begin_ == end_) {
        return false;
      }
      text = std::string_view(buffer_.data() + begin_, end_ - begin_);  // no final newline
      begin_ = end_;
      break;
    }
  }
  if (!started_) {
    started_ = true;
    if (text.starts_with(kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
  }
  return true;
}

}  // namespace input::detail
