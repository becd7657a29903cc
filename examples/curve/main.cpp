// The curve of spline-report through five points: its domain, its values, slopes and second
// derivatives (each at many x in one call), an integral, the roots for one level, the places
// where it turns, values beyond the points, and what it refuses. Every number is
// printed with 17 significant digits, enough to read back as the same double, so the output can be
// compared with spline-report --exact.
//
//   curve-example [KIND [PICTURE]]
//
// KIND is a kind of ends (spline::endsNames(): straight-last, the default, natural, clamped,
// not-a-knot, periodic), which gives the spline with those ends, another method
// (spline::methodNames(): pchip, akima, ... hermite, linear ...) or smooth; hermite's slopes
// are printed on the point lines. Both lists are the library's own. smooth is the smoothing
// spline of the points with lambda 0.5 (spline-report --smooth lambda=0.5): the point lines show
// the points as given, the rest is the fitted curve, which passes through the fitted values
// instead, and a line "smoothing" gives the fit's lambda, degrees of freedom, GCV score and
// residual sum of squares. With PICTURE, the curve's picture (spline::writeSvg) also goes
// into that file, the points marked as given. The curve printed is the one its bytes
// (spline::Curve::toBytes) give back, as another process would receive it: every bit the same.

#include <spline/curve.hpp>
#include <spline/extrapolate.hpp>
#include <spline/names.hpp>
#include <spline/smoothing.hpp>
#include <spline/svg.hpp>

#include <array>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The slopes hermite is given, one per point, and the ends clamped is given.
const std::vector<double> kSlopes{0.5, -1, 0.25, 2, 0};
const std::array<double, 2> kClampedSlopes{1.0, -0.5};

// A kind of ends names the spline with those ends, any other name of spline::methodNames()
// that method; both lists are the library's own.
spline::Method methodNamed(std::string_view name) {
  if (const auto ends = spline::endsNamed(name)) {
    return spline::Method::spline(spline::endsOf(
        *ends, *ends == spline::Ends::Kind::clamped ? std::span<const double>(kClampedSlopes)
                                                    : std::span<const double>()));
  }
  const auto kind = spline::methodNamed(name).value_or(spline::Method::Kind::spline);
  return spline::methodOf(kind, spline::Ends::straightLast(), kSlopes);
}

// The curve asked for: the smoothing spline's for smooth, printing what the fit chose, or the
// curve through the points.
spline::Curve curveNamed(std::string_view name, const std::vector<double>& xs,
                         const std::vector<double>& ys) {
  if (name != "smooth") {
    return spline::Curve(xs, ys, methodNamed(name));
  }
  std::vector<spline::Point> points;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    points.push_back({xs[i], ys[i]});
  }
  spline::SmoothedCurve fit = spline::smooth(points, spline::Smoothing::lambda(0.5));
  std::printf("smoothing %.17g %.17g %.17g %.17g\n", fit.lambda, fit.degreesOfFreedom, fit.gcv,
              fit.rss);
  return std::move(fit.curve);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The points' x and y, as two arrays; the first and last y are equal, so that the points
    // suit periodic ends too.
    const std::vector<double> xs{0, 1, 2.5, 3, 4};
    const std::vector<double> ys{1, 3, 2, 0.5, 1};
    const spline::Curve curve =
        spline::Curve::fromBytes(curveNamed(argc > 1 ? argv[1] : "", xs, ys).toBytes());
    std::printf("domain %.17g %.17g\n", curve.xMin(), curve.xMax());
    if (argc > 2) {
      spline::SvgOptions picture;
      picture.title = "curve-example";
      for (std::size_t i = 0; i < xs.size(); ++i) {
        picture.points.push_back({xs[i], ys[i]});
      }
      std::ofstream out(argv[2], std::ios::binary);
      spline::writeSvg(curve, picture, out);
      if (!out.flush()) {
        std::fprintf(stderr, "curve-example: %s: the picture was not written\n", argv[2]);
        return 1;
      }
    }

    // The points as given (a smoothed curve's own points are its fitted values).
    const std::span<const double> given = curve.method().slopes();
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (given.empty()) {
        std::printf("point %.17g %.17g\n", xs[i], ys[i]);
      } else {
        std::printf("point %.17g %.17g %.17g\n", xs[i], ys[i], given[i]);
      }
    }
    for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
      const spline::Segment s = curve.segment(k);
      std::printf("segment %zu %.17g %.17g %.17g %.17g\n", k, s.a, s.b, s.c, s.d);
    }
    // Many x at once: the same bits as value(x), slope(x) and secondDerivative(x) one by one.
    const std::array<double, 7> at{0.0, 0.5, 1.0, 1.75, 2.9, 3.999, 4.0};
    std::array<double, at.size()> values{};
    std::array<double, at.size()> slopes{};
    std::array<double, at.size()> secondDerivatives{};
    curve.values(at, values);
    curve.slopes(at, slopes);
    curve.secondDerivatives(at, secondDerivatives);
    for (std::size_t i = 0; i < at.size(); ++i) {
      std::printf("value %.17g %.17g %.17g %.17g\n", at[i], values[i], slopes[i],
                  secondDerivatives[i]);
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

    // Where the curve equals the mean of its first and last y (a smoothed curve's own ends),
    // and where it turns.
    const std::span<const spline::Point> own = curve.points();
    const double level = (own.front().y + own.back().y) / 2;
    for (const spline::Root& root : curve.solve(level)) {
      std::printf("root %.17g %.17g%s\n", level, root.x, root.constant ? " constant" : "");
    }
    for (const spline::Extremum& turn : curve.extrema()) {
      std::printf("extremum %.17g %.17g %s\n", turn.x, turn.y, turn.maximum ? "max" : "min");
    }

    // Beyond the points, where the curve goes on as its end segments' cubics do, or as their
    // tangent lines; a periodic spline also as its repetition.
    const std::array<double, 4> beyond{curve.xMin() - 1.5, curve.xMin() - 0.25, curve.xMax() + 0.25,
                                       curve.xMax() + 1.5};
    std::vector<spline::Extrapolate> rules{spline::Extrapolate::cubic(),
                                           spline::Extrapolate::linear()};
    if (curve.ends().kind() == spline::Ends::Kind::periodic) {
      rules.push_back(spline::Extrapolate::periodic());
    }
    for (const spline::Extrapolate how : rules) {
      const std::string name(spline::nameOf(how.kind()));
      std::array<double, beyond.size()> far{};
      std::array<double, beyond.size()> farSlopes{};
      std::array<double, beyond.size()> farSecond{};
      curve.values(beyond, far, how);
      curve.slopes(beyond, farSlopes, how);
      curve.secondDerivatives(beyond, farSecond, how);
      for (std::size_t i = 0; i < beyond.size(); ++i) {
        std::printf("beyond %s %.17g %.17g %.17g %.17g\n", name.c_str(), beyond[i], far[i],
                    farSlopes[i], farSecond[i]);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "curve-example: %s\n", e.what());
    return 1;
  }
  return 0;
}
