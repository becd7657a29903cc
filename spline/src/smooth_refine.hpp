#pragma once

// The refinement of a smoothing spline's fit (docs/formulas.md, "The refinement"): the
// residual of Reinsch's system worked in pairs of doubles, and the correction solved with the
// factors in doubles, a fixed number of times.

#include <functional>
#include <span>
#include <vector>

#include "spline/point.hpp"

namespace spline::detail {

// Solves M delta = r in place with the factors of M (r and delta hold the m = n - 2 inner
// unknowns).
using InnerSolve = std::function<void(std::vector<double>&)>;

// With S the second derivatives at every point (0 at both ends) of the solve in doubles for
// lambda, refines them in kRefinementSteps steps and sets S and the fitted values g from the
// refined pairs. Leaves S and g as they are, and returns false, where a step gives a number
// that is not finite (a pair's parts beyond the range of double).
bool refineFit(std::span<const Point> points, std::span<const double> w, double lambda,
               const InnerSolve& solve, std::vector<double>& S, std::vector<double>& g);

// The steps of refineFit.
inline constexpr int kRefinementSteps = 2;

}  // namespace spline::detail
