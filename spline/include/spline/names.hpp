#pragma once

// The names of the library's choices, read from its tables: the methods (spline/method.hpp),
// the kinds of ends (spline/ends.hpp), the rules beyond the points (spline/extrapolate.hpp)
// and the rules for points of equal x (spline/ties.hpp),
// each in the order of its Kind, so that a caller (the program's options, Python, the example)
// takes every name the library has and spells none of them again. A new method or kind is
// named here as soon as its table has it.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "spline/ends.hpp"
#include "spline/export.hpp"
#include "spline/extrapolate.hpp"
#include "spline/method.hpp"
#include "spline/ties.hpp"

namespace spline {

// Every method's name, in the order of Method::Kind: "spline", "pchip", ...
SPLINE_REPORT_API std::vector<std::string_view> methodNames();
// Every kind of ends' name, in the order of Ends::Kind: "straight-last", "natural", ...
SPLINE_REPORT_API std::vector<std::string_view> endsNames();
// Every rule's name, in the order of Extrapolate::Kind: "refuse", "cubic", ...
SPLINE_REPORT_API std::vector<std::string_view> extrapolateNames();
// Every rule for ties' name, in the order of Ties: "refuse", "mean", "first", "last".
SPLINE_REPORT_API std::vector<std::string_view> tiesNames();

SPLINE_REPORT_API std::string_view nameOf(Method::Kind kind);
SPLINE_REPORT_API std::string_view nameOf(Ends::Kind kind);
SPLINE_REPORT_API std::string_view nameOf(Extrapolate::Kind kind);
SPLINE_REPORT_API std::string_view nameOf(Ties ties);

// The kind of that name, or none.
SPLINE_REPORT_API std::optional<Method::Kind> methodNamed(std::string_view name);
SPLINE_REPORT_API std::optional<Ends::Kind> endsNamed(std::string_view name);
SPLINE_REPORT_API std::optional<Extrapolate> extrapolateNamed(std::string_view name);
SPLINE_REPORT_API std::optional<Ties> tiesNamed(std::string_view name);

// The method of a kind, with the spline's ends and hermite's slopes (each ignored by the
// other kinds).
SPLINE_REPORT_API Method methodOf(Method::Kind kind, const Ends& ends,
                                  std::span<const double> slopes);

// The ends of a kind, from the values after its name: the two slopes of clamped, none for the
// others; std::invalid_argument for another count.
SPLINE_REPORT_API Ends endsOf(Ends::Kind kind, std::span<const double> values);

}  // namespace spline
