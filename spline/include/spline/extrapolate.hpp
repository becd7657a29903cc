#pragma once

// What a curve is beyond its points: the rule an evaluation of spline::Curve follows for an x
// outside [x[0], x[n - 1]]. Inside the range every rule gives today's bits. The formulas, in
// the order computed, are in spline/internal/spline/extrapolation.hpp and docs/formulas.md
// ("Beyond the points"); with n points, segment k's cubic a t^3 + b t^2 + c t + d:
//
//   refuse    no value: OutsideRange (the default).
//   cubic     the first segment's cubic for x < x[0] (t = x - x[0] < 0), the last one's for
//             x > x[n - 1] (t = x - x[n - 2], beyond its width), by the formulas inside.
//   linear    the end's value and slope: y[0] + s0 * (x - x[0]) with s0 = c[0], and
//             y[n - 1] + sN * (x - x[n - 1]) with sN the last segment's slope at its width;
//             slope s0 or sN, second derivative 0.
//   constant  the end's value; slope and second derivative 0.
//   periodic  x taken back into the range by whole periods P = x[n - 1] - x[0]; only for a
//             curve with periodic ends (Method::spline(Ends::periodic())), refused with
//             std::invalid_argument for any other.
//
// An x that is not finite is refused whatever the rule (OutsideRange).

namespace spline {

class Extrapolate {
 public:
  enum class Kind { refuse, cubic, linear, constant, periodic };

  constexpr Extrapolate() = default;

  static constexpr Extrapolate refuse() { return Extrapolate(Kind::refuse); }
  static constexpr Extrapolate cubic() { return Extrapolate(Kind::cubic); }
  static constexpr Extrapolate linear() { return Extrapolate(Kind::linear); }
  static constexpr Extrapolate constant() { return Extrapolate(Kind::constant); }
  static constexpr Extrapolate periodic() { return Extrapolate(Kind::periodic); }

  [[nodiscard]] constexpr Kind kind() const { return kind_; }

 private:
  constexpr explicit Extrapolate(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::refuse;
};

}  // namespace spline
