/*
 * Wraps POSIX descriptor calls and the C allocator: reads go to the stream's descriptor, past its
 * buffer, and an aligned block is released by its owner's deleter.
 */
#include "platform/file_reading.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace spline::platform {

std::optional<std::uint64_t> regularFileSize(std::FILE* stream) {
  struct stat status {};
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

ReadResult readAt(std::FILE* stream, std::uint64_t offset, char* out, std::size_t bytes) {
  const int descriptor = fileno(stream);
  ReadResult result;
  while (result.bytes < bytes) {
    // A short read is not the end: with 100 bytes asked and 60 got, the next turn asks for 40 at
    // offset + 60.
    const ssize_t got = pread(descriptor, out + result.bytes, bytes - result.bytes,
                              static_cast<off_t>(offset + result.bytes));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      result.error = errno;
      return result;
    }
    if (got == 0) {
      break;  // the end of the file
    }
    result.bytes += static_cast<std::size_t>(got);
  }
  return result;
}

void prefault([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (data == nullptr || page == 0) {
    return;
  }
  // The whole pages inside the range: from the first page boundary at or after data.
  const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(data) % page) % page;
  // The first test keeps bytes - skip from wrapping. With 4096-byte pages, data 100 past a
  // boundary and 10000 bytes, skip is 3996 and one page of the remaining 6004 is advised.
  if (bytes <= skip || (bytes - skip) / page == 0) {
    return;
  }
  static_cast<void>(
      madvise(static_cast<char*>(data) + skip, (bytes - skip) / page * page, MADV_POPULATE_WRITE));
#endif
}

AlignedChars::AlignedChars(std::size_t size) : size_(size) {
  // aligned_alloc wants a multiple of the alignment.
  const std::size_t rounded =
      (size / kReadAlignment + 1) * kReadAlignment;  // never zero, as aligned_alloc may fail there
  // Sizes 0, 64 and 100 allocate 64, 128 and 128 bytes; size_ keeps the size asked for.
  data_.reset(static_cast<char*>(std::aligned_alloc(kReadAlignment, rounded)));
  if (!data_) {
    throw std::bad_alloc();
  }
}

// Memory from aligned_alloc must go back through free, not delete.
void AlignedChars::Free::operator()(char* data) const { std::free(data); }

}  // namespace spline::platform
