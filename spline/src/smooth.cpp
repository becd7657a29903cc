/*
 * Fits a smoothing spline on the calling thread: tied points are merged by their mean, the merged
 * and the original points go to the fit together, and the result becomes a curve with natural
 * ends. An InvalidPoints or invalid_argument raised on the way is thrown again with the public
 * function's name in front.
 */
#include <string>
#include <utility>

#include "platform/floating_point.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"
#include "spline/smoothing.hpp"
#include "spline/smoothing_fit.hpp"

namespace spline {

SmoothedCurve smooth(std::span<const Point> points, std::span<const double> weights,
                     Smoothing how) {
  const platform::IeeeModes modes;  // the fit in IEEE's modes (platform/floating_point.hpp)
  try {
    const detail::MergedPoints merged = detail::mergeTies(points, weights, {}, Ties::mean);
    // On the calling thread alone: a library's caller did not ask for threads.
    detail::SmoothingFit fit = detail::fitSmoothing(merged, points, weights, how,
                                                    kSamplesPerSegment, platform::Resources());
    return detail::smoothedCurve(
        Curve(std::move(fit.fitted), std::move(fit.curve), Method::spline(Ends::natural()), true),
        fit, merged.merged);
  } catch (const InvalidPoints& refusal) {
    // The index is carried over, so the caller still learns which point was refused.
    throw InvalidPoints(std::string("spline::smooth: ") + refusal.what(), refusal.index());
  } catch (const std::invalid_argument& refusal) {
    throw std::invalid_argument(std::string("spline::smooth: ") + refusal.what());
  }
}

SmoothedCurve smooth(std::span<const Point> points, Smoothing how) {
  return smooth(points, {}, how);
}

}  // namespace spline
