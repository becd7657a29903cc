#pragma once

// printf-style "%i" and "%g" text, the same bytes under every locale.
//
// "%g" with precision P (six unless said otherwise) is P significant digits: exponent form
// when the decimal exponent of the value rounded to P digits is below -4 or at least P,
// fixed form otherwise; trailing zeros and a trailing decimal point are removed; the
// exponent has a sign and at least three digits (1e-007, not 1e-07). Infinities are
// written "inf" and "-inf", NaN "nan".
//
// The char* functions write at out, which has room for kMaxNumberChars characters, and
// return the end of the text; they may also write scratch bytes after that end, within
// the room.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

namespace spline::platform {

inline constexpr int kDefaultPrecision = 6;
// The most significant digits a double needs to read back as itself.
inline constexpr int kMaxPrecision = 17;
// Room for any number these functions write: sign, 17 digits, point and "e-308", or a
// 20-digit integer, with some to spare.
inline constexpr std::size_t kMaxNumberChars = 32;

// Writes value as "%.<precision>g" does, with a three-digit exponent; precision is 1 to 17.
char* formatG(char* out, double value, int precision = kDefaultPrecision);

// Writes ",v" for each value v, as formatG with the default precision writes it: the
// values of a report row, in one call.
char* formatFieldsG(char* out, std::span<const double> values);

// A value rounded to kDefaultPrecision digits: what the first of the two passes below
// leaves for the second. digits is the rounded value scaled to an integer of exactly
// kDefaultPrecision digits (0 for zero), exponent the decimal exponent of its first
// digit; kind says whether the value was finite, NaN or infinite.
struct RoundedG {
  enum Kind : std::uint8_t { finite, nan, infinite };
  std::uint32_t digits = 0;
  std::int16_t exponent = 0;
  bool negative = false;
  Kind kind = finite;
};

// The two passes of formatFieldsG, for a block of values at a time: roundFieldsG rounds
// every value to its digits and exponent (rounded[i] for values[i]; rounded has room for
// as many), then writeFieldsG writes ",v" for each rounded value, the same text
// formatFieldsG writes for it.
void roundFieldsG(std::span<const double> values, RoundedG* rounded);
char* writeFieldsG(char* out, std::span<const RoundedG> rounded);

// The fewest significant digits P, from 1 to 17, whose "%.Pg" text reads back as value.
// Non-finite values give kDefaultPrecision.
int roundTripPrecision(double value);

// Writes value as "%g" with precision max(roundTripPrecision(value), 6): six digits where
// they already hold the value exactly, more where it needs them.
char* formatExact(char* out, double value);

// The text formatExact writes, as a string: for messages.
std::string exactText(double value);

// Writes value as "%i" does, for any count of rows.
char* formatInt(char* out, std::int64_t value);

// The "%i" text of a count from first on that goes up by one at a time, such as the row
// numbers of a report: each step changes the last digits in place, with no division.
class IntCounter {
 public:
  // first is at least 0; the count stays below 10^19 - 1.
  explicit IntCounter(std::int64_t first)
      : length_(static_cast<std::size_t>(formatInt(text_.data(), first) - text_.data())) {
    assert(first >= 0);
  }

  // Writes the count's text at out, as formatInt does.
  char* write(char* out) const {
    std::memcpy(out, text_.data(), kDigitRoom);
    return out + length_;
  }

  void increment() {
    std::size_t i = length_;
    while (i > 0 && text_[i - 1] == '9') {
      text_[--i] = '0';
    }
    if (i == 0) {  // 9...9 + 1 = 10...0: one digit more
      text_[0] = '1';
      text_[length_++] = '0';
    } else {
      ++text_[i - 1];
    }
  }

 private:
  static constexpr std::size_t kDigitRoom = 20;  // 10^19 - 1 has 19 digits
  static_assert(kDigitRoom <= kMaxNumberChars);

  std::array<char, kMaxNumberChars> text_{};
  std::size_t length_;
};

// Appends value as "%i" does.
void appendInt(std::string& out, int value);

// Appends value as "%g" does, with a three-digit exponent.
void appendG(std::string& out, double value);

// Appends one report row, "%i,%g,%g,...\n": the row number, then each value.
void appendRow(std::string& out, int number, std::initializer_list<double> values);

}  // namespace spline::platform
