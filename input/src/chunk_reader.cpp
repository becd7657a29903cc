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
// A NUL byte in this many first bytes makes an input binary, unless it is UTF-16.
constexpr std::size_t kBinaryCheckBytes = 4096;
constexpr std::string_view kUtf16LittleEndian = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndian = "\xFE\xFF";

// How the first line of text ends: with a CR that an LF follows or with an LF (or text has
// no line end), with a CR alone, or with a CR that ends text, so that what follows it is not
// known yet.
enum class FirstLineEnd { lf, crAlone, crAtEnd };

FirstLineEnd firstLineEnd(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos || text[end] == '\n') {
    return FirstLineEnd::lf;
  }
  if (end + 1 == text.size()) {
    return FirstLineEnd::crAtEnd;
  }
  return text[end + 1] == '\n' ? FirstLineEnd::lf : FirstLineEnd::crAlone;
}

// Reads up to size bytes of stream into out, fewer only at the end of the stream; returns
// the bytes read, or throws InputError when the stream fails.
std::size_t readFully(std::FILE* stream, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    errno = 0;
    const std::size_t more = std::fread(out + got, 1, size - got, stream);
    if (more == 0) {
      if (std::ferror(stream) != 0) {
        const int error = errno;
        throw InputError(0, error != 0 ? std::strerror(error) : "read error");
      }
      break;
    }
    got += more;
  }
  return got;
}

}  // namespace

bool needsChunkReader(std::string_view head) {
  return head.starts_with(kUtf16LittleEndian) || head.starts_with(kUtf16BigEndian) ||
         head.substr(0, kBinaryCheckBytes).find('\0') != std::string_view::npos ||
         firstLineEnd(head) != FirstLineEnd::lf;
}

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

std::size_t ChunkReader::readRaw(char* out, std::size_t size) {
  std::size_t got = 0;
  if (headUsed_ < head_.size()) {
    got = std::min(size, head_.size() - headUsed_);
    std::memcpy(out, head_.data() + headUsed_, got);
    headUsed_ += got;
  }
  got += readFully(stream_, out + got, size - got);
  rawOffset_ += got;
  return got;
}

void ChunkReader::start() {
  head_.resize(kBinaryCheckBytes);
  const std::size_t got = readFully(stream_, head_.data(), head_.size());
  head_.resize(got);
  const std::string_view head = head_;
  if (head.starts_with(kUtf16LittleEndian) || head.starts_with(kUtf16BigEndian)) {
    encoding_ = head.starts_with(kUtf16LittleEndian) ? Encoding::utf16le : Encoding::utf16be;
    headUsed_ = 2;
    rawOffset_ = 2;
    return;
  }
  if (const std::size_t nul = head.find('\0'); nul != std::string_view::npos) {
    // Its line, counted as the reader counts lines: at each LF, or at each CR when the
    // first line ends with a CR alone.
    const std::string_view before = head.substr(0, nul);
    const std::size_t lf = before.find('\n');
    const std::size_t cr = before.find('\r');
    const bool crAlone = cr != std::string_view::npos && cr < lf && cr + 1 != lf;
    const auto ends = std::count(before.begin(), before.end(), crAlone ? '\r' : '\n');
    throw InputError(ends + 1, "binary input: a NUL byte at byte " + std::to_string(nul + 1) +
                                   " (a text in UTF-16 starts with its byte-order mark)");
  }
}

std::size_t ChunkReader::readUtf16(char* out, std::size_t room) {
  // Each 2 bytes of UTF-16 are at most 3 of UTF-8, a pair of surrogates (4 bytes) 4 of them:
  // read two thirds of the room.
  // What units_ keeps from before (at most 3 bytes) takes 6 of the room; room is at least
  // kLeastRoom.
  const std::size_t wanted = (room - 6) / 3 * 2;
  const std::size_t kept = units_.size();
  units_.resize(kept + wanted);
  units_.resize(kept + readRaw(units_.data() + kept, wanted));
  const bool last = units_.size() < kept + wanted;
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(units_[i]));
  };
  const auto unit = [&](std::size_t i) {
    return encoding_ == Encoding::utf16le ? byte(i) | (byte(i + 1) << 8U)
                                          : (byte(i) << 8U) | byte(i + 1);
  };
  // The byte of the input where units_ starts, for messages.
  const std::size_t startOffset = rawOffset_ - units_.size();
  const auto broken = [&](std::size_t i) {
    return InputError(
        0, "broken UTF-16: an unpaired surrogate at byte " + std::to_string(startOffset + i + 1));
  };
  std::size_t written = 0;
  std::size_t i = 0;
  for (; i + 1 < units_.size(); i += 2) {
    unsigned code = unit(i);
    std::size_t used = 2;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 3 >= units_.size()) {
        if (last) {
          throw broken(i);
        }
        break;  // its pair comes with the next bytes
      }
      const unsigned low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) {
        throw broken(i);
      }
      code = 0x10000 + ((code - 0xD800) << 10U) + (low - 0xDC00);
      used = 4;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      throw broken(i);
    }
    // UTF-8: 7, 11, 16 or 21 bits in 1 to 4 bytes.
    if (code < 0x80) {
      out[written++] = static_cast<char>(code);
    } else if (code < 0x800) {
      out[written++] = static_cast<char>(0xC0U | (code >> 6U));
      out[written++] = static_cast<char>(0x80U | (code & 0x3FU));
    } else if (code < 0x10000) {
      out[written++] = static_cast<char>(0xE0U | (code >> 12U));
      out[written++] = static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
      out[written++] = static_cast<char>(0x80U | (code & 0x3FU));
    } else {
      out[written++] = static_cast<char>(0xF0U | (code >> 18U));
      out[written++] = static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
      out[written++] = static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
      out[written++] = static_cast<char>(0x80U | (code & 0x3FU));
    }
    i += used - 2;
  }
  if (last && i < units_.size()) {
    throw InputError(0, "broken UTF-16: an odd number of bytes");
  }
  units_.erase(0, i);
  if (last && units_.empty()) {
    atEnd_ = true;
  }
  return written;
}

std::size_t ChunkReader::fill(Buffer& buffer, std::size_t end) {
  // Room for a character of UTF-8 from UTF-16 at least, else the buffer counts as full.
  constexpr std::size_t kLeastRoom = 16;
  while (!atEnd_ && end + kLeastRoom <= buffer.capacity) {
    const std::size_t before = end;
    if (encoding_ == Encoding::utf8) {
      const std::size_t got = readRaw(buffer.data.data() + end, buffer.capacity - end);
      end += got;
      atEnd_ = got < buffer.capacity - before;
    } else {
      end += readUtf16(buffer.data.data() + end, buffer.capacity - end);
    }
    if (crLines_) {
      std::replace(buffer.data.data() + before, buffer.data.data() + end, '\r', '\n');
    }
  }
  return end;
}

bool ChunkReader::next(std::string_view& text) {
  if (atEnd_ && tail_.empty()) {
    return false;
  }
  if (!started_) {
    start();
  }
  Buffer& buffer = buffers_[1 - last_];
  // The tail goes where it ends on an aligned address, so that the reads after it are
  // aligned: the system copies into an unaligned destination several times slower.
  constexpr std::size_t kAlign = spline::platform::kReadAlignment;
  const std::size_t pad = (kAlign - tail_.size() % kAlign) % kAlign;
  const std::size_t grown =
      std::max(std::min(kFirstChunk, chunkBytes_), std::min(buffer.capacity * 2, chunkBytes_));
  reserve(buffer, std::max(grown, tail_.size() * 2) + pad, 0);
  if (!tail_.empty()) {
    std::memcpy(buffer.data.data() + pad, tail_.data(), tail_.size());
  }
  std::size_t end = pad + tail_.size();
  std::size_t lineEnd = pad;  // after the last newline found
  for (;;) {
    end = fill(buffer, end);
    if (!started_ && !crLines_) {
      // Lines end with CR alone when the first line's end is a CR that no LF follows.
      const std::string_view read(buffer.data.data() + pad, end - pad);
      const FirstLineEnd ending = firstLineEnd(read);
      if (ending == FirstLineEnd::crAlone || (ending == FirstLineEnd::crAtEnd && atEnd_)) {
        crLines_ = true;
        std::replace(buffer.data.data() + pad, buffer.data.data() + end, '\r', '\n');
      }
    }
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
