#include "spline/curve.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/number_format.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"

namespace spline {
namespace {

using platform::exactText;

std::string pointName(std::size_t i) { return "point " + std::to_string(i); }

InvalidPoints refusal(const std::string& reason, std::size_t index) {
  return {"spline::Curve: " + reason, index};
}

// The checks the program's reader makes: finite values and strictly increasing x, then the
// count. The first offending point is named.
void checkPoints(std::span<const Point> points, const Ends& ends) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    if (!std::isfinite(p.x)) {
      throw refusal(pointName(i) + ": x is not a finite number: " + exactText(p.x), i);
    }
    if (!std::isfinite(p.y)) {
      throw refusal(pointName(i) + ": y is not a finite number: " + exactText(p.y), i);
    }
    if (i > 0 && !(p.x > points[i - 1].x)) {
      throw refusal(pointName(i) + ": x = " + exactText(p.x) + " is not greater than x = " +
                        exactText(points[i - 1].x) + " of " + pointName(i - 1),
                    i);
    }
  }
  const auto fewest = static_cast<std::size_t>(minPointCount(ends));
  if (points.size() < fewest) {
    throw refusal("needs at least " + std::to_string(fewest) + " points, found " +
                      std::to_string(points.size()),
                  points.size());
  }
  if (points.size() > static_cast<std::size_t>(INT_MAX)) {
    throw refusal("too many points, " + std::to_string(points.size()), points.size());
  }
  if (ends.kind() == Ends::Kind::periodic && points.front().y != points.back().y) {
    const std::size_t last = points.size() - 1;
    throw refusal(pointName(last) + ": y = " + exactText(points.back().y) +
                      " differs from y = " + exactText(points.front().y) + " of " + pointName(0) +
                      ", and a periodic curve's ends are equal",
                  last);
  }
  if (ends.kind() == Ends::Kind::clamped &&
      (!std::isfinite(ends.startSlope()) || !std::isfinite(ends.endSlope()))) {
    throw refusal("the clamped ends' slopes " + exactText(ends.startSlope()) + " and " +
                      exactText(ends.endSlope()) + " are not both finite",
                  std::isfinite(ends.startSlope()) ? points.size() - 1 : 0);
  }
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
  checkPoints(points_, ends_);
  // On the calling thread alone: a library's caller did not ask for threads.
  coefficients_ = std::make_unique<CubicSpline>(static_cast<int>(points_.size()));
  computeCoefficients(*coefficients_, points_, ends_, Solver::tridiagonal);
  if (const auto found = findNonFinite(*coefficients_, points_, kSamplesPerSegment)) {
    const auto k = static_cast<std::size_t>(found->segment);
    throw refusal("the curve leaves the range of double between x = " + exactText(points_[k].x) +
                      " and x = " + exactText(points_[k + 1].x) + " (" + found->quantity + " is " +
                      exactText(found->value) + ")",
                  k);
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
    throw OutsideRange(std::string("spline::Curve::") + what + ": x = " + exactText(x) +
                           " is outside the points' range: the curve was moved from and has no "
                           "points",
                       x);
  }
  if (!(x >= points_.front().x && x <= points_.back().x)) {
    throw OutsideRange(std::string("spline::Curve::") + what + ": x = " + exactText(x) +
                           " is outside the points' range [" + exactText(points_.front().x) + ", " +
                           exactText(points_.back().x) + "]",
                       x);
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

namespace {

// The points (x[i], y[i]); refuses x and y of different sizes.
std::vector<Point> zipped(std::span<const double> x, std::span<const double> y) {
  if (x.size() != y.size()) {
    throw refusal(
        std::to_string(x.size()) + " x values but " + std::to_string(y.size()) + " y values",
        std::min(x.size(), y.size()));
  }
  std::vector<Point> points(x.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = {x[i], y[i]};
  }
  return points;
}

}  // namespace

Curve::Curve(std::span<const double> x, std::span<const double> y, Ends ends)
    : Curve(zipped(x, y), ends) {}

double Curve::xMin() const noexcept {
  return points_.empty() ? std::numeric_limits<double>::quiet_NaN() : points_.front().x;
}

double Curve::xMax() const noexcept {
  return points_.empty() ? std::numeric_limits<double>::quiet_NaN() : points_.back().x;
}

void Curve::checkBatch(std::span<const double> x, std::span<const double> y,
                       const char* what) const {
  const std::string who = std::string("spline::Curve::") + what + ": ";
  if (x.size() != y.size()) {
    throw std::invalid_argument(who + std::to_string(x.size()) + " x values but room for " +
                                std::to_string(y.size()) + " results");
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::string name = "x[" + std::to_string(i) + "] = " + exactText(x[i]);
    if (points_.empty()) {
      throw OutsideRange(
          who + name + " is outside the points' range: the curve was moved from and has no points",
          x[i]);
    }
    if (!(x[i] >= points_.front().x && x[i] <= points_.back().x)) {
      throw OutsideRange(who + name + " is outside the points' range [" +
                             exactText(points_.front().x) + ", " + exactText(points_.back().x) +
                             "]",
                         x[i]);
    }
  }
}

void Curve::values(std::span<const double> x, std::span<double> y) const {
  checkBatch(x, y, "values");
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = evaluate(*coefficients_, points_, x[i]);
  }
}

void Curve::slopes(std::span<const double> x, std::span<double> y) const {
  checkBatch(x, y, "slopes");
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = evaluateSlope(*coefficients_, points_, x[i]);
  }
}

void Curve::secondDerivatives(std::span<const double> x, std::span<double> y) const {
  checkBatch(x, y, "secondDerivatives");
  for (std::size_t i = 0; i < x.size(); ++i) {
    y[i] = evaluateSecondDerivative(*coefficients_, points_, x[i]);
  }
}

InvalidPoints::~InvalidPoints() = default;

OutsideRange::~OutsideRange() = default;

}  // namespace spline
