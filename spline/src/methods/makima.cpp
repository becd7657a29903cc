// makima: Akima's slopes (spline/src/methods/akima_slopes.hpp) with the modified weights,
// which keep a flat stretch flat and do not overshoot where the data level off:
//
//   w1 = |d[k+1] - d[k]| + |d[k+1] + d[k]| * 0.5,
//   w2 = |d[k-1] - d[k-2]| + |d[k-1] + d[k-2]| * 0.5

#include <cmath>

#include "akima_slopes.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

void slopes(std::span<const Point> points, std::span<const double>, std::size_t first,
            std::size_t last, std::span<double> m) {
  akimaSlopes(points, first, last, m,
              [](double d2, double d1, double d0, double dn, double& w1, double& w2) {
                w1 = std::abs(dn - d0) + std::abs(dn + d0) * 0.5;
                w2 = std::abs(d1 - d2) + std::abs(d1 + d2) * 0.5;
              });
}

}  // namespace

extern const MethodKind kMakimaMethod;
constinit const MethodKind kMakimaMethod{
    .kind = Method::Kind::makima,
    .name = "makima",
    .description = "Akima's slopes, modified to keep flat stretches flat",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::makima(); },
    .slopes = slopes,
};

}  // namespace spline::detail
