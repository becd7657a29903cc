#pragma once

// The kinds of ends, one record each: how the command line names it, what it means, the
// fewest points it takes, its own check of the points, and how its coefficients are
// computed. Each kind is one source file in spline/src/ends/; endsKinds() lists them.

#include <span>
#include <string_view>

#include "platform/resources.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/ends.hpp"
#include "spline/point.hpp"

namespace spline::detail {

struct BandRows;

struct EndsKind {
  Ends::Kind kind;
  std::string_view name;        // as --ends takes it
  std::string_view parameters;  // the values after "name:", such as "S0,SN"; empty for none
  int parameterCount;
  std::string_view parameterWords;  // what they are, for a refusal: "two finite slopes"
  std::string_view description;     // one line, for --help
  int fewestPoints;
  // Makes the ends from the parameterCount values after "name:".
  Ends (*make)(std::span<const double> values);
  // Throws InvalidPoints (spline/curve.hpp) for points or ends of this kind that no curve is
  // made from, beyond what every kind refuses; null when there are none.
  void (*check)(std::span<const Point> points, const Ends& ends);
  // The band system of the kind (spline/src/band.hpp), or null for a kind that solves in its
  // own way, by compute.
  const BandRows* band;
  void (*compute)(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                  Solver solver, const platform::Resources& resources);
};

// Fills the coefficients of every segment from the points, at least the kind's fewest, which
// passed its checks: by the kind's band system, or its own solve.
void computeWithKind(CubicSpline& spline, std::span<const Point> points, const Ends& ends,
                     Solver solver, const platform::Resources& resources);

// Every kind, in the order of Ends::Kind; the first is the default.
std::span<const EndsKind* const> endsKinds();

// The kind of these ends.
const EndsKind& kindOf(const Ends& ends);

}  // namespace spline::detail
