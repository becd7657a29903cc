// The refinement of the smoothing spline's fit, every operation in the order written here and
// in docs/formulas.md.
//
// The solve in doubles (spline/src/smoothing.cpp) loses digits as the condition number of
// M = R + lambda Q'W^-1Q grows: with large lambda or uneven gaps its second derivatives gamma
// are right to a few digits only, and the fitted values g = y - lambda W^-1 Q gamma, a
// difference of nearly equal numbers, lose more. A step here computes the residual of the
// system, r = Q'g - R gamma (which is Q'y - M gamma), in pairs of doubles (an unevaluated
// sum hi + lo, Dekker's arithmetic, with no fused multiply-add), from the exact widths
// x[i + 1] - x[i]; solves M delta = r with the factors in doubles; and adds delta to gamma,
// kept as pairs. Each step gains as many digits as the solve in doubles keeps, so two steps
// bring g and gamma to the double nearest to the exact minimiser, or within a unit of it,
// wherever M's condition number is below about 1e12.

#include "smooth_refine.hpp"

#include <cmath>
#include <cstddef>

namespace spline::detail {
namespace {

// A pair of doubles, hi + lo with |lo| at most half a unit in the last place of hi.
struct Pair {
  double hi = 0.0;
  double lo = 0.0;
};

// a + b exactly, for any a and b (Knuth's two-sum).
Pair twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, where |a| >= |b| or a is 0 (Dekker's fast two-sum).
Pair fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (Dekker's product, by Veltkamp's split into halves of 26 bits): the split
// multiplies by 2^27 + 1, so it needs |a| and |b| below about 2^996.
Pair twoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ca = kSplitter * a;
  const double aHi = ca - (ca - a);
  const double aLo = a - aHi;
  const double cb = kSplitter * b;
  const double bHi = cb - (cb - b);
  const double bLo = b - bHi;
  const double p = a * b;
  return {p, (((aHi * bHi - p) + aHi * bLo) + aLo * bHi) + aLo * bLo};
}

Pair operator+(Pair a, Pair b) {
  const Pair s = twoSum(a.hi, b.hi);
  return fastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

Pair operator-(Pair a) { return {-a.hi, -a.lo}; }

Pair operator-(Pair a, Pair b) { return a + -b; }

Pair operator*(Pair a, Pair b) {
  const Pair p = twoProduct(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / b: the quotient of the highs, and the quotient of what is left of a.
Pair operator/(Pair a, Pair b) {
  const double q1 = a.hi / b.hi;
  const Pair rest = a - b * Pair{q1, 0.0};
  return fastTwoSum(q1, rest.hi / b.hi);
}

// a * b and a / b for a double b, with fewer operations than for the pair (b, 0).
Pair operator*(Pair a, double b) {
  const Pair p = twoProduct(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}

Pair operator/(Pair a, double b) {
  const double q1 = a.hi / b;
  const Pair p = twoProduct(q1, b);
  const double rest = ((a.hi - p.hi) - p.lo) + a.lo;
  return fastTwoSum(q1, rest / b);
}

// The working of refineFit: the widths, the second derivatives and the fitted values as
// pairs.
class Refinement {
 public:
  Refinement(std::span<const Point> points, std::span<const double> w, double lambda,
             const std::vector<double>& S)
      : points_(points), w_(w), lambda_(lambda), n_(points.size()) {
    width_.resize(n_ - 1);
    reciprocal_.resize(n_ - 1);
    for (std::size_t i = 0; i + 1 < n_; ++i) {
      width_[i] = twoSum(points_[i + 1].x, -points_[i].x);
      reciprocal_[i] = Pair{1.0, 0.0} / width_[i];
    }
    second_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      second_[i] = {S[i], 0.0};
    }
    slope_.resize(n_ - 1);
    fitted_.resize(n_);
  }

  // The fitted values from the second derivatives, with V[i] = 1 / H[i]:
  //   slope[i] = (S[i + 1] - S[i]) * V[i]
  //   P[i] = slope[i] - slope[i - 1]  (the first point slope[0], the last -slope[n - 2])
  //   G[i] = y[i] - (P[i] * lambda) / w[i]
  void fit() {
    for (std::size_t i = 0; i + 1 < n_; ++i) {
      slope_[i] = (second_[i + 1] - second_[i]) * reciprocal_[i];
    }
    for (std::size_t i = 0; i < n_; ++i) {
      Pair p;
      if (i + 1 < n_ && i > 0) {
        p = slope_[i] - slope_[i - 1];
      } else if (i + 1 < n_) {
        p = slope_[i];
      } else {
        p = -slope_[i - 1];
      }
      fitted_[i] = Pair{points_[i].y, 0.0} - (p * lambda_) / w_[i];
    }
  }

  // The residual of the inner rows, r = Q'G - R S, rounded to doubles: at j = u + 1,
  //   slope[i] = (G[i + 1] - G[i]) * V[i]
  //   r[u] = (slope[j] - slope[j - 1])
  //          - ((H[j-1] + H[j]) * (S[j] + S[j]) + (H[j-1] * S[j-1] + H[j] * S[j+1])) / 6
  void residual(std::vector<double>& r) {
    for (std::size_t i = 0; i + 1 < n_; ++i) {
      slope_[i] = (fitted_[i + 1] - fitted_[i]) * reciprocal_[i];
    }
    for (std::size_t u = 0; u + 2 < n_; ++u) {
      const std::size_t j = u + 1;
      const Pair rough = ((width_[j - 1] + width_[j]) * (second_[j] + second_[j]) +
                          (width_[j - 1] * second_[j - 1] + width_[j] * second_[j + 1])) /
                         6.0;
      r[u] = ((slope_[j] - slope_[j - 1]) - rough).hi;
    }
  }

  // S[j] = S[j] + delta[j - 1] at the inner points.
  void correct(const std::vector<double>& delta) {
    for (std::size_t u = 0; u + 2 < n_; ++u) {
      second_[u + 1] = second_[u + 1] + Pair{delta[u], 0.0};
    }
  }

  // The largest |G[i]| (its high part) and the largest |G[i] - before[i]|.
  [[nodiscard]] double largestFitted() const {
    double largest = 0.0;
    for (const Pair& value : fitted_) {
      largest = std::fmax(largest, std::fabs(value.hi));
    }
    return largest;
  }
  [[nodiscard]] double largestChange(const std::vector<double>& before) const {
    double largest = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
      largest = std::fmax(largest, std::fabs(fitted_[i].hi - before[i]));
    }
    return largest;
  }
  void fittedHighs(std::vector<double>& into) const {
    for (std::size_t i = 0; i < n_; ++i) {
      into[i] = fitted_[i].hi;
    }
  }

  // The highs of S and G, or false where one of their parts is not finite.
  bool result(std::vector<double>& S, std::vector<double>& g) const {
    for (std::size_t i = 0; i < n_; ++i) {
      if (!std::isfinite(second_[i].hi) || !std::isfinite(second_[i].lo) ||
          !std::isfinite(fitted_[i].hi) || !std::isfinite(fitted_[i].lo)) {
        return false;
      }
    }
    for (std::size_t i = 0; i < n_; ++i) {
      S[i] = second_[i].hi;
      g[i] = fitted_[i].hi;
    }
    return true;
  }

 private:
  std::span<const Point> points_;
  std::span<const double> w_;
  double lambda_;
  std::size_t n_;
  std::vector<Pair> width_, reciprocal_, second_, slope_, fitted_;
};

}  // namespace

Refined refineFit(std::span<const Point> points, std::span<const double> w, double lambda,
                  const InnerSolve& solve, std::vector<double>& S, std::vector<double>& g) {
  Refinement refinement(points, w, lambda, S);
  std::vector<double> r(points.size() - 2);
  // The fitted values before each step, and the largest change of the step before the last.
  std::vector<double> before(points.size());
  double earlier = 0.0;
  for (int step = 0; step < kRefinementSteps; ++step) {
    refinement.fit();
    if (step + 1 == kRefinementSteps) {
      earlier = refinement.largestChange(before);
    }
    refinement.fittedHighs(before);
    refinement.residual(r);
    for (const double value : r) {
      if (!std::isfinite(value)) {
        return Refined::notFinite;
      }
    }
    solve(r);
    refinement.correct(r);
  }
  refinement.fit();
  if (!refinement.result(S, g)) {
    return Refined::notFinite;
  }
  const double last = refinement.largestChange(before);
  const double left = last == 0.0 ? 0.0 : last * (last / earlier);
  return left > kUnsettled * refinement.largestFitted() ? Refined::unsettled : Refined::settled;
}

}  // namespace spline::detail
