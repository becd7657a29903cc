#include "chunk_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "input/read_points.hpp"

namespace input::detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kFirstChunk = std::size_t{1} << 16;

}  // namespace

ChunkReader::ChunkReader(std::FILE* stream, std::size_t chunkBytes)
    : stream_(stream),
      buffer_(std::make_unique_for_overwrite<char[]>(std::min(chunkBytes, kFirstChunk))),
      capacity_(std::min(chunkBytes, kFirstChunk)),
      chunkBytes_(chunkBytes) {}

bool ChunkReader::fill() {
  if (atEnd_) {
    return false;
  }
  // Keep the unread part at the front; grow only when it fills the whole buffer.
  const std::size_t unread = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
    begin_ = 0;
    end_ = unread;
  }
  // The buffer starts small, for small inputs, and doubles up to its chunk size; beyond it
  // only for a line that does not fit.
  if (end_ == capacity_ || capacity_ < chunkBytes_) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  while (end_ < capacity_) {
    errno = 0;
    const std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, stream_);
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
    const std::string_view unread(buffer_.get() + begin_, end_ - begin_);
    const std::size_t last = unread.rfind('\n');
    if (last != std::string_view::npos && (end_ == capacity_ || atEnd_)) {
      text = unread.substr(0, last + 1);
      begin_ += last + 1;
      break;
    }
    if (!fill()) {
      if (begin_ == end_) {
        return false;
      }
      text = std::string_view(buffer_.get() + begin_, end_ - begin_);  // no final newline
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
