#pragma once

// One number of the input format, read exactly and never through the locale:
//
//     [+|-] digits [. [digits]] [(e|E) [+|-] digits]      or      [+|-] . digits [...]
//
// It reads as the double nearest to it, as std::from_chars gives it.

#include <string>
#include <string_view>

#include "input/suggestion.hpp"
#include "platform/time_format.hpp"

namespace input {

enum class NumberStatus {
  ok,
  notANumber,  // not of the form above
  notFinite,   // "nan", "inf" or "infinity", in any case and with any sign
  overflow,    // beyond the largest double
  underflow,   // not zero, but nearer to zero than the smallest double
  // Read with a decimal comma: a number but for its '.', which may separate thousands there.
  pointWithDecimalComma,
};

struct Number {
  NumberStatus status = NumberStatus::notANumber;
  double value = 0.0;  // set only when status is ok
};

Number readNumber(std::string_view text);

// Whether the text starts the way a number does (a digit, a sign or a point, or one of the
// words for NaN and infinity): a header's field never does.
bool looksNumeric(std::string_view text);

// The reason a field named name (such as "x") was refused, with the field quoted:
// "x is not a number: 'abc'". Only for a status other than ok.
std::string describeRefusal(std::string_view name, std::string_view text, NumberStatus status);

// The same reason, its suggestion (decimal commas, for a '.' among them) apart.
Reason refusalOf(std::string_view name, std::string_view text, NumberStatus status);

// The reason a field named name was refused as a date or time (with --time), naming the
// forms that are read: "x is not a date or time: 'abc' (the forms: ...)". Only for a status
// other than ok.
std::string describeTimeRefusal(std::string_view name, std::string_view text,
                                spline::platform::TimeStatus status);

// The same for a time read by a pattern (spline::platform::parseTimeOfPattern), which the
// refusal names with the reason: "x is not a date of the form '%m/%d/%Y': '2/30/2003'
// (February 2003 has 28 days)".
std::string describePatternRefusal(std::string_view name, std::string_view text,
                                   std::string_view pattern);

// text between single quotes, shortened when long, with bytes outside printable ASCII
// written as \xNN, so that a message stays one line of plain text.
std::string quote(std::string_view text);

// A number written with a decimal comma ("1,5", "-2,5e3"): as readNumber reads the same
// text with '.' for the comma. A text with a '.' in it is not a number, as the point may
// be one of thousands there; its status is pointWithDecimalComma when the text would be of
// the number form without its points ("1.5", "1.234,5").
Number readNumberWithDecimalComma(std::string_view text);

}  // namespace input
