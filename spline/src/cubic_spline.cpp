#include "spline/cubic_spline.hpp"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "linalg/cyclic.hpp"
#include "linalg/dense.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "system.hpp"

namespace spline {
namespace {

std::size_t toSize(int count) { return static_cast<std::size_t>(count); }

// Segments per thread, at the least, when the work is split over cores.
constexpr std::size_t kSegmentsPerThread = std::size_t{1} << 16;

// The coefficients of segment s from the second derivatives F and G at its left and right
// ends, with dx and dy recomputed from the points, each operation in the order written.
void storeSegment(CubicSpline& spline, std::span<const Point> points, std::size_t s, double F,
                  double G) {
  const double dx = points[s + 1].x - points[s].x;
  const double dy = points[s + 1].y - points[s].y;
  spline.a[s] = (G - F) / (dx * 6);
  spline.b[s] = F * 0.5;
  spline.c[s] = dy / dx - (G + F * 2) * (dx / 6);
  spline.d[s] = points[s].y;
}

// Turns the second derivatives into the coefficients of segments [first, last).
// secondDerivative(i) is the value at point i + 1 for i = 0 .. n - 4; it is read for
// segment k only before segment k's coefficients are stored, and never again after, so it
// may live in the coefficient arrays themselves.
template <typename SecondDerivative>
void storeCoefficients(CubicSpline& spline, std::span<const Point> points, std::size_t first,
                       std::size_t last, SecondDerivative secondDerivative) {
  const int n = spline.pointCount;
  // F and G are the second derivatives at the segment's left and right ends.
  for (std::size_t s = first; s < last; ++s) {
    const auto k = static_cast<int>(s);
    double F = 0.0;
    double G = 0.0;
    if (k == 0) {
      G = secondDerivative(0);
    } else if (k == n - 3) {
      F = secondDerivative(k - 1);
    } else if (k == n - 2) {
      // the straight last segment
    } else {
      F = secondDerivative(k - 1);
      G = secondDerivative(k);
    }
    storeSegment(spline, points, s, F, G);
  }
}

void solveDense(CubicSpline& spline, std::span<const Point> points) {
  const int n = spline.pointCount;
  const int m = n - 3;  // unknowns: the second derivatives at points 1 .. n - 3
  linalg::Matrix A(m, m);
  linalg::Vector r(m);
  linalg::Vector M(m);
  const auto stepWidths = std::make_unique_for_overwrite<double[]>(toSize(n));
  detail::assembleSystem(points, {stepWidths.get(), toSize(n)}, A, r);

  linalg::eliminate(A, r);
  linalg::backSubstitute(A, r, M);
  storeCoefficients(spline, points, 0, toSize(n - 1), [&](int i) { return M[i]; });
}

// The same system on its three diagonals, worked in the coefficient arrays (n - 1 elements
// each) until the coefficients replace it: c holds the step widths h, a the diagonal, d the
// right-hand side, and b[1 .. m] the solution. The off-diagonal entries of row j are
// h[j] and h[j + 1], so both off-diagonals are views of c.
//
// No row exchange can happen, for strictly increasing x: every h is positive, so each
// diagonal entry 2 (h[j] + h[j + 1]) exceeds the sum h[j] + h[j + 1] of its row's
// off-diagonal entries. Elimination keeps that: with the pivot above exceeding h[j], the
// factor h[j] / pivot is below 1, so the new diagonal entry stays above
// 2 (h[j] + h[j + 1]) - h[j] >= h[j + 1], the entry below it. Rounding cannot undo that
// (each step is monotonic and h[j] * factor <= h[j]), so no entry below a pivot is larger
// than the pivot, and the dense pivot search keeps every row where it is.
void solveTridiagonal(CubicSpline& spline, std::span<const Point> points, int threads) {
  const int n = spline.pointCount;
  const std::size_t m = toSize(n - 3);
  const std::span<double> h(spline.c.get(), toSize(n - 1));
  const std::span<double> diagonal(spline.a.get(), m);
  const std::span<double> rhs(spline.d.get(), m);
  const std::span<double> solution(spline.b.get() + 1, m);
  detail::assembleTridiagonal(points, h, diagonal, rhs, threads);

  linalg::eliminateTridiagonal(h.first(m), diagonal, h.subspan(1, m), rhs);
  linalg::backSubstituteTridiagonal(diagonal, h.subspan(1, m), rhs, solution);
  // Segments are independent, so they are shared out over the cores. Segment k reads b[k]
  // and b[k + 1] and then stores b[k], so each range keeps a copy of the b[last] that the
  // next range overwrites.
  const platform::Split split(toSize(n - 1), kSegmentsPerThread, threads);
  std::vector<double> boundaries(split.parts);
  for (std::size_t part = 0; part + 1 < split.parts; ++part) {
    boundaries[part] = spline.b[split.end(part)];
  }
  platform::parallelFor(split, [&](std::size_t part, std::size_t first, std::size_t last) {
    storeCoefficients(spline, points, first, last, [&](int i) {
      const std::size_t at = toSize(i) + 1;
      return at == last ? boundaries[part] : spline.b[at];
    });
  });
}

// Turns the second derivatives S(0 .. n - 1) into the coefficients of every segment.
void storeFromSecondDerivatives(CubicSpline& spline, std::span<const Point> points,
                                std::span<const double> S, int threads) {
  const platform::Split split(toSize(spline.pointCount - 1), kSegmentsPerThread, threads);
  platform::parallelFor(split, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t s = first; s < last; ++s) {
      storeSegment(spline, points, s, S[s], S[s + 1]);
    }
  });
}

// The system of any kind but straightLast, solved, its unknowns placed at their points in
// S(0 .. n - 1), and the points it leaves out filled in.
//
// No row exchange happens in the dense elimination of natural, clamped and periodic
// systems, for strictly increasing x. In every row the diagonal entry is at least the sum
// of the other two band entries (inner rows: 2 (h[j-1] + h[j]) against h[j-1] + h[j];
// clamped end rows: 2 h against h). Elimination keeps that, as for the default ends: with
// upper / pivot below 1 in the row above, the new pivot exceeds diagonal - lower, which is
// at least the row's upper entry and the entry below it. A periodic system has one more
// candidate in each column p, the last row's entry L_p: the corner h[n-2] for p = 0, below
// pivot_0 = 2 (h[n-2] + h[0]), then the fill L_(p+1) = -L_p upper_p / pivot_p, below
// upper_p = h[p] in magnitude when L_p is below pivot_p, and h[p] is below
// pivot_(p+1) > h[p] + 2 h[p+1]. In column m - 2 the last row holds its own h[n-3] plus a
// fill below h[n-4], against a pivot above h[n-4] + 2 h[n-3]. Each rounding is monotonic
// and keeps these inequalities, so the dense pivot search keeps every row in place, and
// every pivot is positive (the periodic matrix is symmetric and diagonally dominant).
//
// A not-a-knot system can need one exchange: every step but the last is as above (the first
// row's |h[1] - h[0]| is below its diagonal h[0] + 2 h[1], and the entry below, h[1], too),
// but the last row's lower entry h[n-3] - h[n-2] can exceed the pivot above it when
// h[n-2] is much wider than its neighbours. eliminateTridiagonalLastPivoted makes that
// exchange exactly when the dense search does.
void solveBand(CubicSpline& spline, std::span<const Point> points, const Ends& ends, Solver solver,
               int threads) {
  const std::size_t n = points.size();
  detail::BandSystem system = detail::assembleBand(points, ends, threads);
  const std::size_t m = system.diagonal.size();
  std::vector<double> S(n, 0.0);
  const std::span<double> unknowns(S.data() + system.firstPoint, m);
  if (solver == Solver::dense) {
    const auto size = static_cast<int>(m);
    linalg::Matrix A(size, size);
    linalg::Vector r(size);
    linalg::Vector x(size);
    detail::toDense(system, A, r);
    linalg::eliminate(A, r);
    linalg::backSubstitute(A, r, x);
    for (std::size_t i = 0; i < m; ++i) {
      unknowns[i] = x[static_cast<int>(i)];
    }
  } else if (system.cyclic) {
    linalg::solveCyclic(system.lower, system.diagonal, system.upper, system.rhs, unknowns);
  } else if (ends.kind() == Ends::Kind::notAKnot) {
    linalg::eliminateTridiagonalLastPivoted(system.lower, system.diagonal, system.upper,
                                            system.rhs);
    linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, unknowns);
  } else {
    linalg::eliminateTridiagonal(system.lower, system.diagonal, system.upper, system.rhs);
    linalg::backSubstituteTridiagonal(system.diagonal, system.upper, system.rhs, unknowns);
  }
  const std::vector<double>& h = system.h;
  if (ends.kind() == Ends::Kind::notAKnot) {
    // The first two segments are one cubic, and so are the last two.
    S[0] = S[1] + ((S[1] - S[2]) * h[0]) / h[1];
    S[n - 1] = S[n - 2] + ((S[n - 2] - S[n - 3]) * h[n - 2]) / h[n - 3];
  } else if (ends.kind() == Ends::Kind::periodic) {
    S[n - 1] = S[0];
  }
  storeFromSecondDerivatives(spline, points, S, threads);
}

std::string periodicRefusal(std::span<const Point> points) {
  return "periodic ends need the first and the last y equal, got " +
         platform::exactText(points.front().y) + " and " + platform::exactText(points.back().y);
}

}  // namespace

bool endsMeet(std::span<const Point> points, const Ends& ends) {
  return ends.kind() != Ends::Kind::periodic || points.empty() ||
         points.front().y == points.back().y;
}

void computeCoefficients(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                         Solver solver, int threads) {
  const int n = spline.pointCount;
  if (n < minPointCount(ends)) {
    throw std::invalid_argument("spline::computeCoefficients: these ends need at least " +
                                std::to_string(minPointCount(ends)) + " points, the spline has " +
                                std::to_string(n));
  }
  if (ends.kind() == Ends::Kind::straightLast) {
    computeCoefficients(spline, points, solver, threads);
    return;
  }
  if (points.size() < toSize(n)) {
    throw std::invalid_argument("spline::computeCoefficients: the spline needs " +
                                std::to_string(n) + " points, got " +
                                std::to_string(points.size()));
  }
  const std::span<const Point> used = points.first(toSize(n));
  if (!endsMeet(used, ends)) {
    throw std::invalid_argument("spline::computeCoefficients: " + periodicRefusal(used));
  }
  solveBand(spline, used, ends, solver, threads);
}

CubicSpline::CubicSpline(int points) : pointCount(points) {
  if (points < kFewestPoints) {
    throw std::invalid_argument("spline::CubicSpline: needs at least " +
                                std::to_string(kFewestPoints) + " points, got " +
                                std::to_string(points));
  }
  const std::size_t segments = toSize(points - 1);
  a = std::make_unique_for_overwrite<double[]>(segments);
  b = std::make_unique_for_overwrite<double[]>(segments);
  c = std::make_unique_for_overwrite<double[]>(segments);
  d = std::make_unique_for_overwrite<double[]>(segments);
}

CubicSpline::~CubicSpline() {
  a.reset();
  b.reset();
  c.reset();
  d.reset();
}

void computeCoefficients(CubicSpline& spline, std::span<const Point> points, Solver solver,
                         int threads) {
  const int n = spline.pointCount;
  if (n < kMinPointCount) {
    throw std::invalid_argument("spline::computeCoefficients: needs at least " +
                                std::to_string(kMinPointCount) + " points, the spline has " +
                                std::to_string(n));
  }
  if (points.size() < toSize(n)) {
    throw std::invalid_argument("spline::computeCoefficients: the spline needs " +
                                std::to_string(n) + " points, got " +
                                std::to_string(points.size()));
  }
  if (solver == Solver::dense) {
    solveDense(spline, points.first(toSize(n)));
  } else {
    solveTridiagonal(spline, points.first(toSize(n)), threads);
  }
}

void printCoefficients(const CubicSpline& spline, std::string& report) {
  for (int k = 0; k < spline.segmentCount(); ++k) {
    const std::size_t s = toSize(k);
    platform::appendRow(report, k, {spline.a[s], spline.b[s], spline.c[s], spline.d[s]});
  }
}

}  // namespace spline
