#pragma once

// What a curve through points does with points of equal x. A run of ties is a stretch of
// consecutive points whose x are equal (the points' x never decreasing); each run becomes
// one point of that x, and a point of its own is kept as it is.

namespace spline {

enum class Ties {
  refuse,  // an x equal to the one before is refused, as any x not greater than it is
  // The y of a run is the mean of theirs: s = 0, then s = s + y[k] for each point of the run
  // in the order given, divided by the count of the run (the smoothing spline's merging,
  // spline/smoothing.hpp, with every weight 1). A hermite curve's slope is merged the same.
  mean,
  first,  // the first point of a run, with its slope, as given
  last,   // the last point of a run, with its slope, as given
};

}  // namespace spline
