#include "spline/curve.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/floating_point.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "platform/resources.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/even_rows.hpp"
#include "spline/extrapolation.hpp"
#include "spline/interpolate.hpp"
#include "spline/methods.hpp"
#include "spline/roots.hpp"
#include "spline/run_curve.hpp"

namespace spline {
namespace {

// Throws OutsideRange, as who (such as "spline::Curve::value: ") says it, unless x, named
// name, lies within the points' range; the points of a moved-from curve are none.
void throwIfOutside(const std::string& who, const std::string& name, double x,
                    std::span<const Point> points) {
  if (points.empty()) {
    throw OutsideRange(who + name + " = " + platform::exactText(x) +
                           " is outside the points' range: the curve was moved from and has no "
                           "points",
                       x);
  }
  if (!detail::inRange(x, points)) {
    throw OutsideRange(who + detail::outsideRangeReason(x, points, name), x);
  }
}

// Throws std::invalid_argument, as who says it, for a periodic rule and a curve made by
// method whose ends are not periodic.
void throwUnlessRuleFits(const std::string& who, const Method& method, Extrapolate how) {
  if (how.kind() == Extrapolate::Kind::periodic &&
      (method.kind() != Method::Kind::spline || method.ends().kind() != Ends::Kind::periodic)) {
    throw std::invalid_argument(who +
                                "periodic extrapolation is for a spline with periodic ends, "
                                "and this curve's ends are not periodic");
  }
}

// Throws, as value documents, unless a curve made by method, through points, has a value at
// x (named name) with how: OutsideRange for a moved-from curve, for x not finite, and for x
// outside the range when how refuses; std::invalid_argument for a periodic rule and a curve
// without periodic ends.
void throwUnlessDefined(const std::string& who, const std::string& name, double x,
                        std::span<const Point> points, const Method& method, Extrapolate how) {
  if (points.empty()) {
    throwIfOutside(who, name, x, points);
  }
  throwUnlessRuleFits(who, method, how);
  if (how.kind() == Extrapolate::Kind::refuse || !std::isfinite(x)) {
    throwIfOutside(who, name, x, points);
  }
}

// A copy of the four coefficient arrays.
std::unique_ptr<CubicSpline> copied(const CubicSpline& from) {
  auto copy = std::make_unique<CubicSpline>(from.pointCount);
  const auto segments = static_cast<std::size_t>(from.segmentCount());
  std::copy_n(from.a.get(), segments, copy->a.get());
  std::copy_n(from.b.get(), segments, copy->b.get());
  std::copy_n(from.c.get(), segments, copy->c.get());
  std::copy_n(from.d.get(), segments, copy->d.get());
  return copy;
}

// y[i] = inSegment(segment, x[i]) for each x[i] within the points, with segment the
// SegmentAt of its segment, and beyond(x[i]) for the others: the bits of the single calls,
// which find the segment by segmentOf. For more x than an eighth of the segments, the
// segments are found by a SegmentIndex, which chooses the same ones without a binary search
// for each x; for fewer, making it costs more than it saves. (A template, so that the calls
// are inlined into the loop.)
template <typename InSegment, typename Beyond>
void eachValue(const CubicSpline& curve, std::span<const Point> points, std::span<const double> x,
               std::span<double> y, Extrapolate how, InSegment inSegment, Beyond beyond) {
  constexpr std::size_t kFewestPointsForIndex = 64;
  const std::size_t n = points.size();
  if (n < kFewestPointsForIndex || x.size() < n / 8) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      y[i] = beyond(curve, points, x[i], how);
    }
    return;
  }
  const SegmentIndex index(curve, points);
  const double first = points.front().x;
  const double last = points.back().x;
  const std::size_t lastSegment = n - 2;
  // segmentOf's choice for an x within the points is k when x[k] <= x < x[k + 1], or k is
  // the last segment (and x <= x[n - 1]).
  const auto holds = [&](std::size_t k, double at) {
    return points[k].x <= at && (at < points[k + 1].x || k == lastSegment);
  };
  // The x within the points first, in a loop that calls nothing and keeps the segment of
  // the x before (for sorted x, most often this one's) in locals; the others after, unless
  // y is x itself (evaluated in place), where the first loop would overwrite the x the
  // second needs, and each x is taken in turn.
  const bool inPlace = x.data() == y.data();
  bool anyBeyond = false;
  std::size_t k = 0;
  SegmentAt segment(curve, points, k);
  double upper = k == lastSegment ? std::numeric_limits<double>::infinity() : segment.right.x;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double at = x[i];
    if (!(first <= at && at <= last)) {
      if (inPlace) {
        y[i] = beyond(curve, points, at, how);
      }
      anyBeyond = true;
      continue;
    }
    if (!(segment.left.x <= at && at < upper)) {
      k = k < lastSegment && holds(k + 1, at) ? k + 1 : index.segmentOf(at);
      segment = SegmentAt(curve, points, k);
      upper = k == lastSegment ? std::numeric_limits<double>::infinity() : segment.right.x;
    }
    y[i] = inSegment(segment, at);
  }
  if (anyBeyond && !inPlace) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!(first <= x[i] && x[i] <= last)) {
        y[i] = beyond(curve, points, x[i], how);
      }
    }
  }
}

// The core's refusal, as Curve's own.
InvalidPoints asCurves(const InvalidPoints& refusal) {
  return {std::string("spline::Curve: ") + refusal.what(), refusal.index()};
}

}  // namespace

double Curve::slope(double x, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkRange(x, "slope", how);
  return slopeWith(*coefficients_, points_, x, how);
}

double Curve::secondDerivative(double x, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkRange(x, "secondDerivative", how);
  return secondDerivativeWith(*coefficients_, points_, x, how);
}

double Curve::integral(double a, double b, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkRange(a, "integral", how);
  checkRange(b, "integral", how);
  return areaWith(*coefficients_, points_, a, b, how);
}

Curve::Curve(std::span<const Point> points) : Curve(points, Ends::straightLast()) {}

Curve::Curve(std::span<const Point> points, Ends ends) : Curve(points, Method::spline(ends)) {}

Curve::Curve(std::span<const Point> points, Method method)
    : Curve(points, std::move(method), Ties::refuse) {}

Curve::Curve(std::span<const Point> points, Method method, Ties ties) : method_(std::move(method)) {
  // The IEEE modes for the merge of ties, the checks and the solve
  // (platform/floating_point.hpp).
  const platform::IeeeModes modes;
  try {
    detail::TiedPoints tied = detail::tiedPoints(points, method_, ties);
    points_ = std::move(tied.points);
    method_ = std::move(tied.method);
    detail::checkPoints(points_, method_);
    points_ = detail::knotsOf(std::move(points_), method_);
    // On the calling thread alone: a library's caller did not ask for threads.
    coefficients_ = detail::solveCurve(points_, method_, Solver::tridiagonal, kSamplesPerSegment,
                                       platform::Resources());
  } catch (const InvalidPoints& refusal) {
    throw asCurves(refusal);
  }
}

Curve::Curve(std::vector<Point> points, std::unique_ptr<CubicSpline> coefficients, Method method,
             bool fitted)
    : points_(std::move(points)),
      coefficients_(std::move(coefficients)),
      method_(std::move(method)),
      fitted_(fitted) {}

Curve::Curve(const Curve& other)
    : points_(other.points_),
      method_(other.method_),
      resources_(other.resources_),
      fitted_(other.fitted_) {
  if (other.coefficients_) {
    coefficients_ = copied(*other.coefficients_);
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
      method_(std::move(other.method_)),
      resources_(other.resources_),
      fitted_(other.fitted_) {
  other.points_.clear();
}

Curve& Curve::operator=(Curve&& other) noexcept {
  if (this != &other) {
    points_ = std::move(other.points_);
    other.points_.clear();
    coefficients_ = std::move(other.coefficients_);
    method_ = std::move(other.method_);
    resources_ = other.resources_;
    fitted_ = other.fitted_;
  }
  return *this;
}

Curve::~Curve() = default;

void Curve::checkRange(double x, const char* what, Extrapolate how) const {
  throwUnlessDefined(std::string("spline::Curve::") + what + ": ", "x", x, points_, method_, how);
}

double Curve::value(double x, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkRange(x, "value", how);
  return valueWith(*coefficients_, points_, x, how);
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
    throw InvalidPoints("spline::Curve: " + std::to_string(x.size()) + " x values but " +
                            std::to_string(y.size()) + " y values",
                        std::min(x.size(), y.size()));
  }
  // Each point written once, not zeroed first.
  std::vector<Point> points;
  points.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    points.push_back({x[i], y[i]});
  }
  return points;
}

// The threads a caller asks for: 0 is one a processor.
int threadCount(int threads) {
  if (threads < 0) {
    throw std::invalid_argument("spline::Curve: threads " + std::to_string(threads) +
                                " is below 0");
  }
  return threads == 0 ? platform::availableThreads() : threads;
}

}  // namespace

Curve detail::RunCurves::libraryCurve(std::span<const double> x, std::span<const double> y,
                                      Method method, Ties ties,
                                      const platform::Resources& resources) {
  std::vector<Point> points = zipped(x, y);
  // Curve's steps, in Curve's IEEE modes, with the threads given to the checks and the
  // solve, which give the one-thread bits and refusals on any count.
  const platform::IeeeModes modes;
  try {
    Curve made = curve(std::move(points), std::move(method), ties, Solver::tridiagonal,
                       kSamplesPerSegment, resources);
    made.resources_ = nullptr;  // the curve keeps no threads: they are the call's
    return made;
  } catch (const InvalidPoints& refusal) {
    throw asCurves(refusal);
  }
}

Curve::Curve(std::span<const double> x, std::span<const double> y, Ends ends)
    : Curve(zipped(x, y), Method::spline(ends)) {}

Curve::Curve(std::span<const double> x, std::span<const double> y, Method method)
    : Curve(zipped(x, y), std::move(method)) {}

Curve::Curve(std::span<const double> x, std::span<const double> y, Method method, Ties ties)
    : Curve(zipped(x, y), std::move(method), ties) {}

Curve::Curve(std::span<const double> x, std::span<const double> y, Method method, Ties ties,
             int threads)
    : Curve(detail::RunCurves::libraryCurve(x, y, std::move(method), ties,
                                            platform::Resources(threadCount(threads)))) {}

double Curve::xMin() const noexcept {
  return points_.empty() ? std::numeric_limits<double>::quiet_NaN() : points_.front().x;
}

double Curve::xMax() const noexcept {
  return points_.empty() ? std::numeric_limits<double>::quiet_NaN() : points_.back().x;
}

void Curve::checkBatch(std::span<const double> x, std::span<const double> y, const std::string& who,
                       Extrapolate how) const {
  if (x.size() != y.size()) {
    throw std::invalid_argument(who + std::to_string(x.size()) + " x values but room for " +
                                std::to_string(y.size()) + " results");
  }
  if (!points_.empty()) {
    throwUnlessRuleFits(who, method_, how);
  }
  // First one pass of comparisons alone, which the compiler can vectorise: every x within
  // [lo, hi] (finite, for a rule that goes beyond the points; NaN is never within). Only
  // when one is not is each x looked at, and the message made for the first refused.
  const bool refuses = how.kind() == Extrapolate::Kind::refuse;
  if (!points_.empty()) {
    const double lo = refuses ? points_.front().x : -std::numeric_limits<double>::max();
    const double hi = refuses ? points_.back().x : std::numeric_limits<double>::max();
    std::size_t outside = 0;
    for (const double v : x) {
      outside += lo <= v && v <= hi ? 0 : 1;
    }
    if (outside == 0) {
      return;
    }
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    throwUnlessDefined(who, "x[" + std::to_string(i) + "]", x[i], points_, method_, how);
  }
}

void Curve::values(std::span<const double> x, std::span<double> y, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkBatch(x, y, "spline::Curve::values: ", how);
  if (x.empty()) {
    return;  // nothing to evaluate, on a moved-from curve too (it has no coefficients)
  }
  eachValue(
      *coefficients_, points_, x, y, how, [](const SegmentAt& s, double at) { return s.value(at); },
      valueWith);
}

void Curve::slopes(std::span<const double> x, std::span<double> y, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkBatch(x, y, "spline::Curve::slopes: ", how);
  if (x.empty()) {
    return;  // nothing to evaluate, on a moved-from curve too (it has no coefficients)
  }
  eachValue(
      *coefficients_, points_, x, y, how, [](const SegmentAt& s, double at) { return s.slope(at); },
      slopeWith);
}

void Curve::secondDerivatives(std::span<const double> x, std::span<double> y,
                              Extrapolate how) const {
  const platform::IeeeModes modes;
  checkBatch(x, y, "spline::Curve::secondDerivatives: ", how);
  if (x.empty()) {
    return;  // nothing to evaluate, on a moved-from curve too (it has no coefficients)
  }
  eachValue(
      *coefficients_, points_, x, y, how,
      [](const SegmentAt& s, double at) { return s.secondDerivative(at); }, secondDerivativeWith);
}

std::vector<Root> Curve::solve(double y) const {
  const platform::IeeeModes modes;
  if (!std::isfinite(y)) {
    throw std::invalid_argument("spline::Curve::solve: y = " + platform::exactText(y) +
                                " is not finite");
  }
  std::vector<Root> roots;
  if (points_.empty()) {
    return roots;
  }
  const std::vector<detail::Crossing> found =
      detail::findRoots(*coefficients_, points_, y, threads());
  roots.reserve(found.size());
  for (const detail::Crossing& crossing : found) {
    roots.push_back({crossing.x, crossing.constantSegment});
  }
  return roots;
}

std::vector<Extremum> Curve::extrema() const {
  const platform::IeeeModes modes;
  std::vector<Extremum> turns;
  if (points_.empty()) {
    return turns;
  }
  const std::vector<detail::Turn> found = detail::findExtrema(*coefficients_, points_, threads());
  turns.reserve(found.size());
  for (const detail::Turn& turn : found) {
    turns.push_back({turn.x, turn.y, turn.maximum});
  }
  return turns;
}

double Curve::thirdDerivative(double x) const {
  const platform::IeeeModes modes;
  checkRange(x, "thirdDerivative");
  return detail::evaluateThirdDerivative(*coefficients_, points_, x);
}

std::vector<Root> Curve::solve(double y, double lo, double hi, Extrapolate how) const {
  const platform::IeeeModes modes;
  const std::string who = "spline::Curve::solve: ";
  if (!std::isfinite(y)) {
    throw std::invalid_argument(who + "y = " + platform::exactText(y) + " is not finite");
  }
  std::vector<Root> roots;
  if (points_.empty()) {
    return roots;
  }
  throwUnlessDefined(who, "lo", lo, points_, method_, how);
  throwUnlessDefined(who, "hi", hi, points_, method_, how);
  if (lo > hi) {
    throw std::invalid_argument(who + "lo = " + platform::exactText(lo) +
                                " is above hi = " + platform::exactText(hi));
  }
  const double first = points_.front().x;
  const double last = points_.back().x;
  // Each part's roots in increasing x; a stretch that runs on from one part into the next
  // (its end at the boundary found twice) keeps one end there, marked constant.
  const auto take = [&](const std::vector<detail::Crossing>& more) {
    for (const detail::Crossing& root : more) {
      if (roots.empty() || root.x > roots.back().x) {
        roots.push_back({root.x, root.constantSegment});
      } else if (root.constantSegment) {
        roots.back().constant = true;
      }
    }
  };
  if (lo < first) {
    take(detail::findRootsBeyond(*coefficients_, points_, y, lo, std::min(hi, first), how));
  }
  if (hi > first && lo < last) {
    // The roots within the points and within [lo, hi]; a constant stretch that goes on
    // beyond lo or hi ends there.
    const std::vector<detail::Crossing> inside =
        detail::findRoots(*coefficients_, points_, y, threads());
    std::vector<detail::Crossing> kept;
    for (std::size_t i = 0; i < inside.size(); ++i) {
      detail::Crossing root = inside[i];
      const bool stretchGoesOn =
          root.constantSegment && i + 1 < inside.size() && inside[i + 1].constantSegment;
      if (root.x < lo && stretchGoesOn && inside[i + 1].x > lo) {
        root.x = lo;
      } else if (root.x > hi && root.constantSegment && !kept.empty() &&
                 kept.back().constantSegment && kept.back().x < hi) {
        root.x = hi;
      }
      if (root.x >= lo && root.x <= hi) {
        kept.push_back(root);
      }
    }
    take(kept);
  }
  if (hi > last) {
    take(detail::findRootsBeyond(*coefficients_, points_, y, std::max(lo, last), hi, how));
  }
  return roots;
}

double Curve::finiteIntegral(double a, double b, Extrapolate how) const {
  const double area = integral(a, b, how);
  if (!std::isfinite(area)) {
    throw NotFinite("spline::Curve::finiteIntegral: the area from x = " + platform::exactText(a) +
                        " to x = " + platform::exactText(b) + " leaves the range of double",
                    a, 0);
  }
  return area;
}

namespace {

NotFinite leavesDouble(const char* who, double x, std::size_t index) {
  return {std::string("spline::Curve::") + who +
              ": the curve leaves the range of double at x = " + platform::exactText(x),
          x, index};
}

}  // namespace

Evaluation Curve::evaluate(std::span<const double> x, bool derivatives, Extrapolate how) const {
  const platform::IeeeModes modes;
  checkBatch(x, x, "spline::Curve::evaluate: ", how);
  const std::size_t count = x.size();
  Evaluation answers{std::vector<double>(count), std::vector<double>(derivatives ? count : 0),
                     std::vector<double>(derivatives ? count : 0)};
  for (std::size_t i = 0; i < count; ++i) {
    answers.y[i] = valueWith(*coefficients_, points_, x[i], how);
    bool finite = std::isfinite(answers.y[i]);
    if (derivatives) {
      answers.dy[i] = slopeWith(*coefficients_, points_, x[i], how);
      answers.d2y[i] = secondDerivativeWith(*coefficients_, points_, x[i], how);
      finite = finite && std::isfinite(answers.dy[i]) && std::isfinite(answers.d2y[i]);
    }
    if (!finite) {
      throw leavesDouble("evaluate", x[i], i);
    }
  }
  return answers;
}

void Curve::checkFinite(std::span<const EvenRows> rows, bool derivatives) const {
  // No row asked, nothing to check: the bound below is O(n), and serial.
  if (std::all_of(rows.begin(), rows.end(), [](const EvenRows& part) { return part.count <= 0; })) {
    return;
  }
  const platform::IeeeModes modes;
  bool clear = true;
  for (std::size_t k = 0; k < segmentCount() && clear; ++k) {
    clear = clearOfOverflow(*coefficients_, points_, k, derivatives);
  }
  if (clear) {
    return;
  }
  std::size_t index = 0;
  for (const EvenRows& part : rows) {
    for (std::int64_t i = 0; i < part.count; ++i, ++index) {
      const double x = part.x(i);
      bool finite = std::isfinite(spline::evaluate(*coefficients_, points_, x));
      if (derivatives) {
        finite = finite && std::isfinite(evaluateSlope(*coefficients_, points_, x)) &&
                 std::isfinite(evaluateSecondDerivative(*coefficients_, points_, x));
      }
      if (!finite) {
        throw leavesDouble("checkFinite", x, index);
      }
    }
  }
}

const platform::Resources& Curve::threads() const {
  static const platform::Resources kCallingThread;
  return resources_ != nullptr ? *resources_ : kCallingThread;
}

InvalidPoints::~InvalidPoints() = default;

NotFinite::~NotFinite() = default;

OutsideRange::~OutsideRange() = default;

double Curve::value(double x) const { return value(x, Extrapolate::refuse()); }

double Curve::slope(double x) const { return slope(x, Extrapolate::refuse()); }

double Curve::secondDerivative(double x) const {
  return secondDerivative(x, Extrapolate::refuse());
}

void Curve::values(std::span<const double> x, std::span<double> y) const {
  values(x, y, Extrapolate::refuse());
}

void Curve::slopes(std::span<const double> x, std::span<double> y) const {
  slopes(x, y, Extrapolate::refuse());
}

void Curve::secondDerivatives(std::span<const double> x, std::span<double> y) const {
  secondDerivatives(x, y, Extrapolate::refuse());
}

double Curve::integral(double a, double b) const { return integral(a, b, Extrapolate::refuse()); }

}  // namespace spline
