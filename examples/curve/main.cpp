// The curve of spline-report through five points: its values, slopes, second derivatives,
// an integral, and what it refuses. Every number is printed with 17 significant digits,
// enough to read back as the same double, so the output can be compared with
// spline-report --exact.
//
//   curve-example [straight-last|natural|not-a-knot|periodic|clamped]

#include <spline/curve.hpp>

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

namespace {

spline::Ends endsNamed(std::string_view name) {
  if (name == "natural") {
    return spline::Ends::natural();
  }
  if (name == "not-a-knot") {
    return spline::Ends::notAKnot();
  }
  if (name == "periodic") {
    return spline::Ends::periodic();
  }
  if (name == "clamped") {
    return spline::Ends::clamped(1.0, -0.5);
  }
  return spline::Ends::straightLast();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The first and last y are equal, so that the points suit periodic ends too.
    const std::vector<spline::Point> points{{0, 1}, {1, 3}, {2.5, 2}, {3, 0.5}, {4, 1}};
    const spline::Curve curve(points, endsNamed(argc > 1 ? argv[1] : ""));

    for (const spline::Point& p : curve.points()) {
      std::printf("point %.17g %.17g\n", p.x, p.y);
    }
    for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
      const spline::Segment s = curve.segment(k);
      std::printf("segment %zu %.17g %.17g %.17g %.17g\n", k, s.a, s.b, s.c, s.d);
    }
    for (const double x : {0.0, 0.5, 1.0, 1.75, 2.9, 3.999, 4.0}) {
      std::printf("value %.17g %.17g %.17g %.17g\n", x, curve.value(x), curve.slope(x),
                  curve.secondDerivative(x));
    }

    // Outside the points' range the curve has no value.
    try {
      (void)curve.value(5.0);
    } catch (const spline::OutsideRange& e) {
      std::printf("refused: %s\n", e.what());
    }
    // Points whose x do not increase are refused when the curve is made.
    try {
      const std::vector<spline::Point> unordered{{0, 1}, {2, 3}, {1, 2}, {4, 5}};
      const spline::Curve refused(unordered);
    } catch (const spline::InvalidPoints& e) {
      std::printf("refused: %s\n", e.what());
    }

    std::printf("integral %.17g %.17g %.17g\n", 0.0, 4.0, curve.integral(0.0, 4.0));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "curve-example: %s\n", e.what());
    return 1;
  }
  return 0;
}
