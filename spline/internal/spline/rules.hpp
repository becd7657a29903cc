#pragma once

// The rules for an x beyond the points, one record each: how the command line and Python
// name it and the rule itself. rules() lists them in the order of Extrapolate::Kind.

#include <span>
#include <string_view>

#include "spline/extrapolate.hpp"

namespace spline::detail {

struct ExtrapolateRule {
  Extrapolate rule;
  std::string_view name;  // as --extrapolate takes it
};

std::span<const ExtrapolateRule> extrapolateRules();

}  // namespace spline::detail
