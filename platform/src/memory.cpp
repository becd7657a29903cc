#include "platform/memory.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace spline::platform {

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{1} << 21U;
  if (data == nullptr) {
    return;
  }
  // The whole huge pages inside the range: from the first boundary at or after data.
  const std::size_t skip =
      (kHugePage - reinterpret_cast<std::uintptr_t>(data) % kHugePage) % kHugePage;
  if (bytes <= skip || (bytes - skip) / kHugePage == 0) {
    return;
  }
  // Advice only: a refusal (an old kernel, huge pages turned off) leaves small pages.
  static_cast<void>(madvise(static_cast<char*>(data) + skip, (bytes - skip) / kHugePage * kHugePage,
                            MADV_HUGEPAGE));
#endif
}

}  // namespace spline::platform
