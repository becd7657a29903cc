#pragma once

// The caller's side of the floating-point modes, for the tests that call the library in
// other modes than IEEE's defaults: the thread's control register as a whole (to check it
// comes back as it was), and flush-to-zero set or cleared, as a program built with
// -ffast-math has it. The rounding mode is std::fesetround's.

#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace caller_modes {

#if defined(__x86_64__)
// MXCSR's FTZ (bit 15) and DAZ (bit 6); the rest of its control bits are the exception masks
// and the rounding mode.
constexpr std::uint64_t kFlushBits = 0x8040;
constexpr std::uint64_t kControlBits = 0xffc0;
inline std::uint64_t controlRegister() { return _mm_getcsr() & kControlBits; }
inline void setControlRegister(std::uint64_t value) {
  _mm_setcsr(static_cast<unsigned>((_mm_getcsr() & ~kControlBits) | value));
}
#elif defined(__aarch64__)
// FPCR's FZ (bit 24).
constexpr std::uint64_t kFlushBits = std::uint64_t{1} << 24;
inline std::uint64_t controlRegister() {
  std::uint64_t value = 0;
  asm volatile("mrs %0, fpcr" : "=r"(value) : : "memory");
  return value;
}
inline void setControlRegister(std::uint64_t value) {
  asm volatile("msr fpcr, %0" : : "r"(value) : "memory");
}
#else
#error "the tests of the caller's modes know the control registers of x86-64 and aarch64 only"
#endif

inline bool flushing() { return (controlRegister() & kFlushBits) == kFlushBits; }
inline void setFlushing(bool on) {
  const std::uint64_t now = controlRegister();
  setControlRegister(on ? now | kFlushBits : now & ~kFlushBits);
}

}  // namespace caller_modes
