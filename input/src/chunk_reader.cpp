#include "chunk_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "input/read_points.hpp"

namespace input::detail {
namespace {

// The first buffers are small, for small inputs; they double up to the chunk size.
constexpr std::size_t kFirstChunk = std::size_t{1} << 16;

}  // namespace

ChunkReader::ChunkReader(std::FILE* stream, std::size_t chunkBytes)
    : stream_(stream), chunkBytes_(chunkBytes) {}

void ChunkReader::reserve(Buffer& buffer, std::size_t size, std::size_t kept) {
  if (buffer.capacity >= size) {
    return;
  }
  spline::platform::AlignedChars larger(size);
  if (kept > 0) {
    std::memcpy(larger.data(), buffer.data.data(), kept);
  }
  buffer.data = std::move(larger);
  buffer.capacity = size;
}

std::size_t ChunkReader::fill(Buffer& buffer, std::size_t end) {
  while (!atEnd_ && end < buffer.capacity) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data.data() + end, 1, buffer.capacity - end, stream_);
    end += got;
    if (got == 0) {
      if (std::ferror(stream_) != 0) {
        const int error = errno;
        throw InputError(0, error != 0 ? std::strerror(error) : "read error");
      }
      atEnd_ = true;
    }
  }
  return end;
}

bool ChunkReader::next(std::string_view& text) {
  if (atEnd_ && tail_.empty()) {
    return false;
  }
  Buffer& buffer = buffers_[1 - last_];
  // The tail goes where it ends on an aligned address, so that the reads after it are
  // aligned: the system copies into an unaligned destination several times slower.
  constexpr std::size_t kAlign = spline::platform::kReadAlignment;
  const std::size_t pad = (kAlign - tail_.size() % kAlign) % kAlign;
  const std::size_t grown = std::max(kFirstChunk, std::min(buffer.capacity * 2, chunkBytes_));
  reserve(buffer, std::max(grown, tail_.size() * 2) + pad, 0);
  if (!tail_.empty()) {
    std::memcpy(buffer.data.data() + pad, tail_.data(), tail_.size());
  }
  std::size_t end = pad + tail_.size();
  std::size_t lineEnd = pad;  // after the last newline found
  for (;;) {
    end = fill(buffer, end);
    const std::size_t newline = std::string_view(buffer.data.data() + pad, end - pad).rfind('\n');
    if (newline != std::string_view::npos) {
      lineEnd = pad + newline + 1;
      break;
    }
    if (atEnd_) {
      break;
    }
    // A line longer than the buffer: make it larger and read on.
    reserve(buffer, buffer.capacity * 2, end);
  }
  if (atEnd_) {
    lineEnd = end;  // the last line may lack its newline
  }
  text = std::string_view(buffer.data.data() + pad, lineEnd - pad);
  tail_ = std::string_view(buffer.data.data() + lineEnd, end - lineEnd);
  last_ = 1 - last_;
  if (!started_) {
    started_ = true;
    if (text.starts_with(kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
  }
  return !text.empty() || !atEnd_;
}

}  // namespace input::detail
