#pragma once

// printf-style "%i" and "%g" text appended to a string, the same bytes under every locale.
//
// "%g" is six significant digits: exponent form when the decimal exponent of the value
// rounded to six digits is below -4 or at least 6, fixed form otherwise; trailing zeros
// and a trailing decimal point are removed; the exponent has a sign and at least three
// digits (1e-007, not 1e-07). Infinities are written "inf" and "-inf", NaN "nan".

#include <initializer_list>
#include <string>

namespace platform {

// Appends value as "%i" does.
void appendInt(std::string& out, int value);

// Appends value as "%g" does, with a three-digit exponent.
void appendG(std::string& out, double value);

// Appends one report row, "%i,%g,%g,...\n": the row number, then each value.
void appendRow(std::string& out, int number, std::initializer_list<double> values);

}  // namespace platform
