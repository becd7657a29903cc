// akima: Akima's 1970 slopes (spline/src/methods/akima_slopes.hpp), with the weights
//
//   w1 = |d[k+1] - d[k]|,   w2 = |d[k-1] - d[k-2]|
//
// The rule is local: no threshold over the whole data set decides it.

#include <cmath>

#include "akima_slopes.hpp"
#include "spline/methods.hpp"

namespace spline::detail {
namespace {

void slopes(std::span<const Point> points, std::span<const double>, std::size_t first,
            std::size_t last, std::span<double> m) {
  akimaSlopes(points, first, last, m,
              [](double d2, double d1, double d0, double dn, double& w1, double& w2) {
                w1 = std::abs(dn - d0);
                w2 = std::abs(d1 - d2);
              });
}

}  // namespace

extern const MethodKind kAkimaMethod;
constinit const MethodKind kAkimaMethod{
    .kind = Method::Kind::akima,
    .name = "akima",
    .description = "Akima's slopes: little wiggle between outlying points",
    .fewestPoints = 2,
    .make = [](const Ends&, std::span<const double>) { return Method::akima(); },
    .slopes = slopes,
};

}  // namespace spline::detail
