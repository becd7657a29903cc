#include "spline/curve.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/number_format.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"

namespace spline {
namespace {

// The core's refusal, as Curve's own.
InvalidPoints asCurves(const InvalidPoints& refusal) {
  return {std::string("spline::Curve: ") + refusal.what(), refusal.index()};
}

}  // namespace

double Curve::slope(double x) const {
  checkRange(x, "slope");
  return evaluateSlope(*coefficients_, points_, x);
}

double Curve::secondDerivative(double x) const {
  checkRange(x, "secondDerivative");
  return evaluateSecondDerivative(*coefficients_, points_, x);
}

double Curve::integral(double a, double b) const {
  checkRange(a, "integral");
  checkRange(b, "integral");
  return integrate(*coefficients_, points_, a, b);
}

Curve::Curve(std::span<const Point> points) : Curve(points, Ends::straightLast()) {}

Curve::Curve(std::span<const Point> points, Ends ends)
    : points_(points.begin(), points.end()), ends_(ends) {
  try {
    detail::checkPoints(points_, ends_);
    // On the calling thread alone: a library's caller did not ask for threads.
    coefficients_ = detail::solveCurve(points_, ends_, Solver::tridiagonal, kSamplesPerSegment,
                                       platform::Resources());
  } catch (const InvalidPoints& refusal) {
    throw asCurves(refusal);
  } catch (const std::invalid_argument& refusal) {
    throw std::invalid_argument(std::string("spline::Curve: ") + refusal.what());
  }
}

Curve::Curve(const Curve& other) : points_(other.points_), ends_(other.ends_) {
  if (other.coefficients_) {
    const CubicSpline& from = *other.coefficients_;
    coefficients_ = std::make_unique<CubicSpline>(from.pointCount);
    const auto segments = static_cast<std::size_t>(from.segmentCount());
    std::copy_n(from.a.get(), segments, coefficients_->a.get());
    std::copy_n(from.b.get(), segments, coefficients_->b.get());
    std::copy_n(from.c.get(), segments, coefficients_->c.get());
    std::copy_n(from.d.get(), segments, coefficients_->d.get());
  }
}

Curve& Curve::operator=(const Curve& other) {
  if (this != &other) {
    Curve copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Curve::Curve(Curve&& other) noexcept
    : points_(std::move(other.points_)),
      coefficients_(std::move(other.coefficients_)),
      ends_(other.ends_) {
  other.points_.clear();
}

Curve& Curve::operator=(Curve&& other) noexcept {
  if (this != &other) {
    points_ = std::move(other.points_);
    other.points_.clear();
    coefficients_ = std::move(other.coefficients_);
    ends_ = other.ends_;
  }
  return *this;
}

Curve::~Curve() = default;

void Curve::checkRange(double x, const char* what) const {
  if (points_.empty()) {
    throw std::out_of_range(std::string("spline::Curve::") + what +
                            ": the curve was moved from and has no points");
  }
  if (!detail::inRange(x, points_)) {
    throw OutsideRange(
        std::string("spline::Curve::") + what + ": " + detail::outsideRangeReason(x, points_), x);
  }
}

double Curve::value(double x) const {
  checkRange(x, "value");
  return evaluate(*coefficients_, points_, x);
}

std::size_t Curve::segmentCount() const noexcept {
  return points_.empty() ? 0 : points_.size() - 1;
}

Segment Curve::segment(std::size_t k) const {
  if (k >= segmentCount()) {
    throw std::out_of_range("spline::Curve::segment: k = " + std::to_string(k) +
                            ", and the curve has " + std::to_string(segmentCount()) + " segments");
  }
  const CubicSpline& s = *coefficients_;
  return {points_[k].x, s.a[k], s.b[k], s.c[k], s.d[k]};
}

}  // namespace spline
