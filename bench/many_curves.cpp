// The batch build of many series against the same points as one series, alternated round
// by round on one machine, with the median of each: spline::buildMany of COUNT series of
// POINTS points over one x, on the calling thread and on every thread; one spline::Curve
// through all COUNT * POINTS points; a loop of COUNT single Curve builds; a copy of the
// batch's curves (each copy deep); and evaluateMany of every curve at POINTS x against one
// curve's values at COUNT * POINTS x.
//
//     many_curves [COUNT [POINTS [ROUNDS [METHOD]]]]   (defaults 100000 100 5 spline)
//
// METHOD is a name --method takes. The ratio of the batch on one thread to the one series
// is the cost of many series over their points; nothing here is checked.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "spline/batch.hpp"
#include "spline/curve.hpp"
#include "spline/names.hpp"

namespace {

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const std::size_t points = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::string name = argc > 4 ? argv[4] : "spline";
  const std::optional<spline::Method::Kind> kind = spline::methodNamed(name);
  if (count == 0 || points < 4 || rounds < 1 || !kind || *kind == spline::Method::Kind::hermite) {
    std::fprintf(stderr, "usage: many_curves [COUNT [POINTS [ROUNDS [METHOD]]]]\n");
    return 2;
  }
  const spline::Method method = spline::methodOf(*kind, spline::Ends::straightLast(), {});
  std::mt19937_64 random(33);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> x(points);
  for (std::size_t i = 0; i < points; ++i) {
    x[i] = static_cast<double>(i) + value(random) / 4.0;
  }
  std::vector<double> ys(count * points);
  for (double& y : ys) {
    y = value(random);
  }
  // The one series: the same number of points, x increasing through every series' span.
  std::vector<double> allX(count * points);
  for (std::size_t i = 0; i < allX.size(); ++i) {
    allX[i] = static_cast<double>(i) + value(random) / 4.0;
  }
  std::vector<double> at(points);
  for (std::size_t i = 0; i < points; ++i) {
    at[i] =
        x.front() + (x.back() - x.front()) * static_cast<double>(i) / static_cast<double>(points);
  }
  std::vector<double> allAt(count * points);
  for (std::size_t i = 0; i < allAt.size(); ++i) {
    allAt[i] = allX.front() + (allX.back() - allX.front()) * static_cast<double>(i) /
                                  static_cast<double>(allAt.size());
  }
  std::vector<double> out(count * points);
  std::vector<double> batch1, batchAll, one, loop, evalMany, evalOne, copies, bytes;
  for (int r = 0; r < rounds; ++r) {
    std::vector<spline::Curve> curves;
    batch1.push_back(secondsOf([&] {
      curves = spline::buildMany(x, ys, method, spline::Ties::refuse, spline::Batch{1});
    }));
    evalMany.push_back(secondsOf([&] {
      spline::evaluateMany(curves, at, out, spline::Quantity::value, spline::Extrapolate::refuse(),
                           spline::Batch{1});
    }));
    copies.push_back(secondsOf([&] {
      const std::vector<spline::Curve> copied = curves;
      bytes.push_back(static_cast<double>(copied.back().toBytes().size()));
    }));
    curves.clear();
    batchAll.push_back(secondsOf([&] { curves = spline::buildMany(x, ys, method); }));
    curves.clear();
    loop.push_back(secondsOf([&] {
      curves.reserve(count);
      for (std::size_t s = 0; s < count; ++s) {
        curves.emplace_back(x, std::span<const double>(ys).subspan(s * points, points), method);
      }
    }));
    curves.clear();
    curves.shrink_to_fit();
    std::optional<spline::Curve> single;
    one.push_back(secondsOf([&] { single.emplace(allX, ys, method); }));
    evalOne.push_back(secondsOf([&] { single->values(allAt, out); }));
  }
  const double base = median(one);
  std::printf("%zu series of %zu points (%s), median of %d alternating rounds\n", count, points,
              name.c_str(), rounds);
  std::printf("  one series of %zu points:        %8.3f s\n", count * points, base);
  std::printf("  buildMany, 1 thread:             %8.3f s  (%.2fx)\n", median(batch1),
              median(batch1) / base);
  std::printf("  buildMany, every thread:         %8.3f s  (%.2fx)\n", median(batchAll),
              median(batchAll) / base);
  std::printf("  a loop of single Curves:         %8.3f s  (%.2fx)\n", median(loop),
              median(loop) / base);
  std::printf("  copying the curves:              %8.3f s  (%.2fx)\n", median(copies),
              median(copies) / base);
  std::printf("  evaluateMany, 1 thread:          %8.3f s  (%.2fx of one curve's values, %.3f s)\n",
              median(evalMany), median(evalMany) / median(evalOne), median(evalOne));
  return 0;
}
