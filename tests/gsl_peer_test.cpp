// A peer check: the natural and periodic curves, their slopes, second derivatives and areas
// against GSL's cubic splines of the same kinds, within a tolerance (GSL solves its own way,
// so the last bits differ); and the steffen and akima curves against GSL's.

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"
#include "spline/method.hpp"

namespace {

using spline::Point;

struct InterpFree {
  void operator()(gsl_interp* interp) const { gsl_interp_free(interp); }
};
struct AccelFree {
  void operator()(gsl_interp_accel* accel) const { gsl_interp_accel_free(accel); }
};

// Uneven gaps, a wavy y, and the last y equal to the first.
std::vector<Point> makePoints(std::uint64_t seed, int n) {
  std::vector<Point> points;
  double x = -3.0;
  for (int i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005U + 1442695040888963407U;
    const double u = static_cast<double>(seed >> 11U) * 0x1p-53;
    points.push_back({x, std::sin(x * 0.7) * 5 + u});
    x += 0.2 + u * 2;
  }
  points.back().y = points.front().y;
  return points;
}

double largest(const std::vector<double>& values) {
  double most = 0.0;
  for (const double v : values) {
    most = std::max(most, std::abs(v));
  }
  return most;
}

TEST(GslPeer, NaturalAndPeriodicCurvesAgreeWithGsl) {
  gsl_set_error_handler_off();
  struct Kind {
    spline::Ends ends;
    const gsl_interp_type* type;
  };
  for (const Kind kind : {Kind{spline::Ends::natural(), gsl_interp_cspline},
                          Kind{spline::Ends::periodic(), gsl_interp_cspline_periodic}}) {
    for (const int n : {4, 5, 9, 40, 300}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind.ends.kind())) + ", " + std::to_string(n) +
                   " points");
      const std::vector<Point> points = makePoints(static_cast<std::uint64_t>(n) * 977U, n);
      spline::CubicSpline curve(n);
      spline::computeCoefficients(curve, points, kind.ends, spline::Solver::tridiagonal);

      std::vector<double> x;
      std::vector<double> y;
      for (const Point& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
      }
      const auto size = static_cast<std::size_t>(n);
      const std::unique_ptr<gsl_interp, InterpFree> peer(gsl_interp_alloc(kind.type, size));
      const std::unique_ptr<gsl_interp_accel, AccelFree> accel(gsl_interp_accel_alloc());
      ASSERT_EQ(gsl_interp_init(peer.get(), x.data(), y.data(), size), GSL_SUCCESS);

      // Every point, and seven offsets inside every segment.
      std::vector<double> at;
      for (std::size_t k = 0; k + 1 < size; ++k) {
        for (int s = 0; s < 8; ++s) {
          at.push_back(x[k] + (x[k + 1] - x[k]) * (s / 8.0));
        }
      }
      at.push_back(x.back());
      std::vector<double> values[3];
      std::vector<double> peerValues[3];
      for (const double v : at) {
        values[0].push_back(spline::evaluate(curve, points, v));
        values[1].push_back(spline::evaluateSlope(curve, points, v));
        values[2].push_back(spline::evaluateSecondDerivative(curve, points, v));
        peerValues[0].push_back(gsl_interp_eval(peer.get(), x.data(), y.data(), v, accel.get()));
        peerValues[1].push_back(
            gsl_interp_eval_deriv(peer.get(), x.data(), y.data(), v, accel.get()));
        peerValues[2].push_back(
            gsl_interp_eval_deriv2(peer.get(), x.data(), y.data(), v, accel.get()));
      }
      const char* names[3] = {"value", "slope", "second derivative"};
      for (int q = 0; q < 3; ++q) {
        const double tolerance = 1e-12 * largest(peerValues[q]);
        for (std::size_t i = 0; i < at.size(); ++i) {
          ASSERT_NEAR(values[q][i], peerValues[q][i], tolerance) << names[q] << " at x = " << at[i];
        }
      }
      // Areas over the whole range and across a few segments.
      const double width = x.back() - x.front();
      for (const auto& [a, b] : {std::pair{x.front(), x.back()},
                                 std::pair{x.front() + width * 0.1, x.front() + width * 0.8}}) {
        const double expected =
            gsl_interp_eval_integ(peer.get(), x.data(), y.data(), a, b, accel.get());
        EXPECT_NEAR(spline::integrate(curve, points, a, b), expected, 1e-12 * largest(y) * width)
            << "area from " << a << " to " << b;
      }
    }
  }
}

// Steffen and akima curves against GSL's gsl_interp_steffen and gsl_interp_akima.
//
// GSL's steffen slopes are the same formulas in the same order, so the same doubles; its a is
// ours, (m[k] + m[k+1] - 2 delta) / h / h, its b = (3 delta - 2 m[k] - m[k+1]) / h is ours
// rounded otherwise, and it evaluates by Horner's rule. GSL's akima extends the secants as
// 3 delta[0] - 2 delta[1] and so on, equal in real numbers to our two steps of 2 delta - delta,
// and weighs the secants as (1 - alpha) delta[k-1] + alpha delta[k] with alpha = w2 / (w1 + w2),
// ours in real numbers; where w1 + w2 = 0 it makes the segment a straight line of slope
// delta[k] where we take the mean of the two secants, so the akima data have no two
// consecutive secants equal (then no w1 + w2 is 0). A rounding in an extended secant moves a
// weight by an ulp of 5 D, and the slope by at most that times |delta[k-1] - delta[k]| over
// w1 + w2, which is at most 1: there is no cancellation to amplify it.
//
// So the two differ by rounding only. With D the largest |delta| and h the segment's width,
// every slope is at most 5 D, and every term of the value is at most some 30 (|y| + D h), of the
// slope 30 D and of the second derivative 30 D / h; each side rounds each term some ten times.
// The tolerance is 1e-12 (about 4500 eps) times those scales, (|y| + D h), D and D / h, some
// seven times the rounding; a wrong weight, end rule or limit of the slope moves the curve by a
// fair part of its scale.
TEST(GslPeer, SteffenAndAkimaCurvesAgreeWithGsl) {
  gsl_set_error_handler_off();
  // A rise, a flat stretch, a fall, a minimum; and rising with flat stretches and a step.
  std::vector<std::vector<Point>> sets{
      {{0, 0}, {0.4, 0.5}, {1.5, 1.9}, {2, 1.9}, {3.7, -0.8}, {4.1, -2.9}, {5, -3}, {6.3, -1.1}},
      {{1, 5}, {2, 5}, {2.25, 1}, {4, 1}, {4.5, 0.75}, {7, -0.5}},
      {{-2, 0.1}, {-1.5, 0.1}, {-0.25, 0.1}, {0, 3}, {1, 3.5}, {1.1, 3.5}, {3, 4}}};
  for (const int n : {3, 5, 9, 40, 300}) {
    sets.push_back(makePoints(static_cast<std::uint64_t>(n) * 31U + 5U, n));
  }
  struct Kind {
    const char* name;
    spline::Method (*method)();
    const gsl_interp_type* type;
  };
  const Kind kinds[] = {{"steffen", [] { return spline::Method::steffen(); }, gsl_interp_steffen},
                        {"akima", [] { return spline::Method::akima(); }, gsl_interp_akima}};
  for (const Kind& kind : kinds) {
    int compared = 0;
    for (const std::vector<Point>& points : sets) {
      const std::size_t size = points.size();
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(size) + " points");
      std::vector<double> x;
      std::vector<double> y;
      for (const Point& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
      }
      std::vector<double> delta;
      for (std::size_t k = 0; k + 1 < size; ++k) {
        delta.push_back((y[k + 1] - y[k]) / (x[k + 1] - x[k]));
      }
      if (size < gsl_interp_type_min_size(kind.type)) {
        continue;  // GSL's akima needs 5 points
      }
      const bool akima = kind.type == gsl_interp_akima;
      bool equalSecants = false;
      for (std::size_t k = 0; k + 2 < size; ++k) {
        equalSecants = equalSecants || delta[k] == delta[k + 1];
      }
      if (akima && equalSecants) {
        continue;  // GSL's rule where w1 + w2 = 0 is not ours
      }
      const double most = largest(delta);
      ++compared;

      const spline::Curve curve(points, kind.method());
      const std::unique_ptr<gsl_interp, InterpFree> peer(gsl_interp_alloc(kind.type, size));
      const std::unique_ptr<gsl_interp_accel, AccelFree> accel(gsl_interp_accel_alloc());
      ASSERT_EQ(gsl_interp_init(peer.get(), x.data(), y.data(), size), GSL_SUCCESS);
      // Every point, and fifteen offsets inside every segment.
      for (std::size_t k = 0; k + 1 < size; ++k) {
        const double h = x[k + 1] - x[k];
        const double valueScale = std::max(std::abs(y[k]), std::abs(y[k + 1])) + most * h;
        for (int s = 0; s <= 16; ++s) {
          if (s == 16 && k + 2 < size) {
            break;  // the next segment's first x
          }
          const double at = s == 16 ? x[k + 1] : x[k] + h * (s / 16.0);
          const double* xs = x.data();
          const double* ys = y.data();
          EXPECT_NEAR(curve.value(at), gsl_interp_eval(peer.get(), xs, ys, at, accel.get()),
                      1e-12 * valueScale)
              << "value at x = " << at;
          EXPECT_NEAR(curve.slope(at), gsl_interp_eval_deriv(peer.get(), xs, ys, at, accel.get()),
                      1e-12 * most)
              << "slope at x = " << at;
          EXPECT_NEAR(curve.secondDerivative(at),
                      gsl_interp_eval_deriv2(peer.get(), xs, ys, at, accel.get()), 1e-12 * most / h)
              << "second derivative at x = " << at;
        }
      }
    }
    EXPECT_GE(compared, 5) << kind.name << ": sets compared";
  }
}

}  // namespace
