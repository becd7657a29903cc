// The library's answers in a caller's other floating-point modes: flush-to-zero (and
// denormals-are-zero) and each rounding mode but to-nearest, set by hand as a caller may set
// them, give the bits of IEEE's default modes, spline-report's; and the caller's modes come
// back after each call, after a refusal too.

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include "caller_modes.hpp"
#include "library_answers.hpp"
#include "spline/curve.hpp"

namespace {

struct CallerModes {
  const char* name;
  bool flushing;
  int rounding;
};

void PrintTo(const CallerModes& modes, std::ostream* out) { *out << modes.name; }

class CallerModesTest : public ::testing::TestWithParam<CallerModes> {
 protected:
  void SetUp() override {
    defaults_ = caller_modes::controlRegister();
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    ASSERT_FALSE(caller_modes::flushing());
  }
  // The modes of the parameter, until TearDown.
  void setModes() {
    ASSERT_EQ(std::fesetround(GetParam().rounding), 0);
    caller_modes::setFlushing(GetParam().flushing);
    modes_ = caller_modes::controlRegister();
    ASSERT_NE(modes_, defaults_);
  }
  void TearDown() override {
    caller_modes::setControlRegister(defaults_);
    std::fesetround(FE_TONEAREST);
  }
  std::uint64_t defaults_ = 0;
  std::uint64_t modes_ = 0;
};

TEST_P(CallerModesTest, GiveTheBitsOfTheDefaultModes) {
  const library_answers::Answers reference = library_answers::allAnswers();
  setModes();
  const library_answers::Answers answers = library_answers::allAnswers();
  const std::uint64_t after = caller_modes::controlRegister();
  const int roundingAfter = std::fegetround();
  TearDown();
  EXPECT_EQ(after, modes_);
  EXPECT_EQ(roundingAfter, GetParam().rounding);
  ASSERT_EQ(answers.bits.size(), reference.bits.size());
  for (std::size_t i = 0; i < reference.bits.size(); ++i) {
    EXPECT_EQ(answers.bits[i], reference.bits[i]) << "answer " << i;
  }
  EXPECT_EQ(answers.picture, reference.picture);
}

TEST_P(CallerModesTest, ComeBackAfterARefusal) {
  const spline::Curve curve(library_answers::kNormalX, library_answers::kNormalY);
  setModes();
  EXPECT_THROW(static_cast<void>(curve.value(9.0)), spline::OutsideRange);
  const std::uint64_t afterValue = caller_modes::controlRegister();
  EXPECT_THROW(spline::Curve(library_answers::kNormalY, library_answers::kNormalX),
               spline::InvalidPoints);
  const std::uint64_t afterConstruction = caller_modes::controlRegister();
  const int roundingAfter = std::fegetround();
  TearDown();
  EXPECT_EQ(afterValue, modes_);
  EXPECT_EQ(afterConstruction, modes_);
  EXPECT_EQ(roundingAfter, GetParam().rounding);
}

// The value of the issue: with denormals-are-zero inside the library, the curve through
// subnormal y is 0.
TEST(CallerModes, SubnormalValueIsTheProgramsInFlushingModes) {
  const spline::Curve curve(library_answers::kSubnormalX, library_answers::kSubnormalY);
  caller_modes::setFlushing(true);
  const double value = curve.value(0.5);
  caller_modes::setFlushing(false);
  // spline-report --exact --at 0.5 on these points prints 2.43526785714286e-310.
  EXPECT_EQ(value, 0x0.02cd44f0139aap-1022);
}

const CallerModes kModes[] = {
    {"flush_to_zero", true, FE_TONEAREST},     {"upward", false, FE_UPWARD},
    {"downward", false, FE_DOWNWARD},          {"toward_zero", false, FE_TOWARDZERO},
    {"flush_and_downward", true, FE_DOWNWARD},
};

INSTANTIATE_TEST_SUITE_P(Modes, CallerModesTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<CallerModes>& mode) {
                           return std::string(mode.param.name);
                         });

}  // namespace
