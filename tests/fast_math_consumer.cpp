// A program built with -ffast-math, as a user may build one, calling the library: GCC and
// clang link crtfastmath.o into it, which turns flush-to-zero (and on x86-64
// denormals-are-zero) on before main. The library's answers must be spline-report's all the
// same: those the library gives once the modes are IEEE's defaults again, and for the curve
// through subnormal y of the library's documentation, value(0.5) = 2.43526785714286e-310,
// the number spline-report --exact --at 0.5 prints for those points (0x0.02cd44f0139aap-1022).
// Built by tests/CMakeLists.txt with -ffast-math for this file alone; the library's objects
// are the program's. Exit status 0 when every answer holds, 1 with a line for each that does
// not.

#include <bit>
#include <cstdint>
#include <cstdio>

#include "caller_modes.hpp"
#include "library_answers.hpp"
#include "spline/curve.hpp"

int main() {
  int failures = 0;
  const auto fail = [&failures](const char* what) {
    std::printf("fast_math_consumer: %s\n", what);
    ++failures;
  };
  if (!caller_modes::flushing()) {
    fail("flush-to-zero is not on at start: -ffast-math did not link crtfastmath.o");
    return 1;
  }
  const std::uint64_t callerModes = caller_modes::controlRegister();

  const spline::Curve curve(library_answers::kSubnormalX, library_answers::kSubnormalY);
  const double value = curve.value(0.5);
  if (std::bit_cast<std::uint64_t>(value) !=
      std::bit_cast<std::uint64_t>(0x0.02cd44f0139aap-1022)) {
    std::printf("fast_math_consumer: value(0.5) = %a, not 0x0.02cd44f0139aap-1022\n", value);
    ++failures;
  }
  const library_answers::Answers flushed = library_answers::allAnswers();
  if (caller_modes::controlRegister() != callerModes) {
    fail("the library did not give the caller's modes back");
  }

  caller_modes::setFlushing(false);  // IEEE's defaults: the modes spline-report runs in
  const library_answers::Answers reference = library_answers::allAnswers();
  if (!(flushed == reference)) {
    fail("answers in the caller's flush-to-zero modes differ from those in IEEE's defaults");
  }
  if (reference.bits.size() < 500) {
    fail("too few answers compared");
  }
  if (failures == 0) {
    std::printf("fast_math_consumer: %zu answers and a picture of %zu bytes, the same bits\n",
                reference.bits.size(), reference.picture.size());
  }
  return failures == 0 ? 0 : 1;
}
