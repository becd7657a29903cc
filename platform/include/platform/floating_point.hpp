#pragma once

// IeeeModes: for as long as it lives, the calling thread computes in IEEE 754's default
// modes (round to nearest, subnormal numbers kept, no trap), whatever its caller had set;
// then the caller's modes come back.
//
// The library's results are promised to the last bit, and that promise holds only in those
// modes. A caller can leave others set: a program linked with -ffast-math (GCC adds
// crtfastmath.o, which turns on flush-to-zero and denormals-are-zero at start), any shared
// library built so that a Python process loads, or fesetround. With denormals-are-zero a
// subnormal y reads as 0 and the curve through {1e-310, 3e-310, ...} is 0 everywhere. So
// every public entry of the library that computes makes one of these first: the constructors,
// the evaluations (a batch call once, not once per x), the integral, solve, extrema, the
// smoothing fit and the picture; the Python module's reader too.
//
// The modes are the thread's control register:
// - x86-64, MXCSR: FTZ (bit 15) and DAZ (bit 6) off, rounding (bits 13-14) to nearest, every
//   exception masked (bits 7-12). The library's doubles are SSE2 arithmetic and never the
//   x87 unit's, whose control word is left as it is.
// - aarch64, FPCR: 0, the state Linux starts a process in (FZ, FZ16, FIZ and AH off, DN off,
//   rounding to nearest, no trap enabled).
// - elsewhere, the rounding mode alone, through <cfenv>: C++ has no word for the flushing
//   modes, and the library does not promise its bits there (docs/exactness.md).
//
// The register is read, and written only when it differs from the default, so that a
// caller in the default modes (every program not built with -ffast-math) pays one read and
// a comparison. On the way out the caller's control bits are put back; the exception flags
// that the library's arithmetic raised are kept (sticky, as after any arithmetic). Each
// entry makes the guard first, before any arithmetic or comparison of its arguments. The
// register is read and written by volatile asm with a memory clobber: g++ and clang keep
// such statements in place with respect to the arithmetic around them (the language gives
// no such promise; the tests of the caller's modes would see it broken).
//
// Threads started while a guard lives inherit its modes (Linux copies the register to a new
// thread), so the run's pool, started inside an entry, computes in them too.
//
// Internal to the library: not installed, never compiled in a caller's code.

#include <cstdint>

#if !defined(__x86_64__) && !defined(__aarch64__)
#include <cfenv>
#endif

namespace spline::platform {

class IeeeModes {
 public:
  IeeeModes() noexcept : saved_(read()) {
    if (!isDefault(saved_)) {
      write(defaultOf(saved_));
    }
  }
  ~IeeeModes() {
    if (!isDefault(saved_)) {
      write(restoredOf(saved_, read()));
    }
  }
  IeeeModes(const IeeeModes&) = delete;
  IeeeModes& operator=(const IeeeModes&) = delete;
  IeeeModes(IeeeModes&&) = delete;
  IeeeModes& operator=(IeeeModes&&) = delete;

 private:
#if defined(__x86_64__)
  using Register = std::uint32_t;
  static constexpr Register kFlags = 0x3f;      // the six sticky exception flags, bits 0-5
  static constexpr Register kDefault = 0x1f80;  // all masked, to nearest, no FTZ or DAZ
  static Register read() noexcept {
    Register value = 0;
    asm volatile("stmxcsr %0" : "=m"(value) : : "memory");
    return value;
  }
  static void write(Register value) noexcept {
    asm volatile("ldmxcsr %0" : : "m"(value) : "memory");
  }
  static bool isDefault(Register value) noexcept { return (value & ~kFlags) == kDefault; }
  static Register defaultOf(Register saved) noexcept { return (saved & kFlags) | kDefault; }
  static Register restoredOf(Register saved, Register now) noexcept {
    return (now & kFlags) | (saved & ~kFlags);
  }
#elif defined(__aarch64__)
  using Register = std::uint64_t;  // FPCR; the flags are FPSR's, which is not touched
  static Register read() noexcept {
    Register value = 0;
    asm volatile("mrs %0, fpcr" : "=r"(value) : : "memory");
    return value;
  }
  static void write(Register value) noexcept {
    asm volatile("msr fpcr, %0" : : "r"(value) : "memory");
  }
  static bool isDefault(Register value) noexcept { return value == 0; }
  static Register defaultOf(Register /*saved*/) noexcept { return 0; }
  static Register restoredOf(Register saved, Register /*now*/) noexcept { return saved; }
#else
  using Register = int;  // the rounding mode of <cfenv>
  static Register read() noexcept { return std::fegetround(); }
  static void write(Register value) noexcept { std::fesetround(value); }
  static bool isDefault(Register value) noexcept { return value == FE_TONEAREST; }
  static Register defaultOf(Register /*saved*/) noexcept { return FE_TONEAREST; }
  static Register restoredOf(Register saved, Register /*now*/) noexcept { return saved; }
#endif

  Register saved_;
};

}  // namespace spline::platform
