// A peer check: the natural and periodic curves, their slopes, second derivatives and areas
// against GSL's cubic splines of the same kinds, within a tolerance (GSL solves its own way,
// so the last bits differ).

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/interpolate.hpp"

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

}  // namespace
