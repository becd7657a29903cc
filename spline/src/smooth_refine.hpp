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

// What refineFit made of a fit.
enum class Refined {
  settled,    // S and g are the refined ones
  notFinite,  // a step gave a number that is not finite: S and g are left as they were
  unsettled,  // the error the steps leave is likely above kUnsettled of the largest g
};

// With S the second derivatives at every point (0 at both ends) of the solve in doubles for
// lambda, refines them in kRefinementSteps steps and sets S and the fitted values g from the
// refined pairs. Leaves S and g as they are where a step gives a number that is not finite
// (a pair's parts beyond the range of double). Each step shrinks the error by about the
// same factor, the ratio of its change of the fitted values to the step before's, so the
// error it leaves is about its own change times that ratio: a fit whose error so estimated
// is above kUnsettled of its largest fitted value is unsettled (M's condition number so large
// that the solve in doubles keeps few digits or none: widths of 1e-8 beside widths of 1).
Refined refineFit(std::span<const Point> points, std::span<const double> w, double lambda,
                  const InnerSolve& solve, std::vector<double>& S, std::vector<double>& g);

// The steps of refineFit.
inline constexpr int kRefinementSteps = 2;

// The most error, so estimated, over the largest fitted value, of a settled fit: 2^-20, about
// 1e-6, where it could show in the six digits of a report. The estimate is cautious: widths
// over four orders at lambda up to 1e6 times the data's scale give up to 1e-12 (and are within
// 1e-16), widths 1e-6 beside 1 at the data's scale about 1e-9 (and are within 3e-13); a fit
// that keeps no digit gives about 1.
inline constexpr double kUnsettled = 0x1p-20;

}  // namespace spline::detail
