#pragma once

// How the program writes a byte that is no printable character, in messages and pictures.

#include <string>
#include <string_view>

namespace spline::platform {

// Appends byte to out as the text \xNN, with two lower-case hexadecimal digits.
inline void appendByteEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4U];
  out += kHex[byte & 0xfU];
}

}  // namespace spline::platform
