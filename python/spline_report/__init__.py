"""The curve of spline-report on numpy arrays, with the program's bits.

    >>> import spline_report
    >>> x, y = spline_report.read_points("points.txt")
    >>> curve = spline_report.Curve(x, y, ends="natural")
    >>> curve([0.5, 1.5]), curve(0.5, nu=1), curve.integrate(0.0, 2.0)

Every coefficient, value, slope, curvature and area is computed by the library that the
program spline-report is built from, so it is the same double, to the last bit, as the
program's --exact output for the same points and question, on every machine and from any
number of threads. Refusals are ValueError with the library's message; text, complex
numbers and arguments of a wrong type are TypeError, naming the argument.

The face:

- Curve(x, y, ends="straight-last", method="spline", dydx=None, extrapolate=None,
  ties=None): ends is a name of ends_kinds, ("clamped", s0, sn) with the slopes at the
  ends; method is a name of methods ("hermite" with dydx, a slope a point); extrapolate
  one of extrapolate_rules (None for "refuse", True for "cubic"); ties, as the program's --ties, merges each run of equal x into
  one point: "mean", "first" or "last" (None or "refuse" refuses them).
  curve(x, nu=0, extrapolate=None, threads=None), curve.integrate(a, b), curve.solve(y, lo=None, hi=None,
  extrapolate=None) (the roots in [lo, hi], the points' range for a bound not given, beyond
  the points by the rule, as the program's --solve Y@A,B), curve.extrema(), curve.x, curve.y, curve.c (scipy's PPoly order), len(curve).
- smooth(x, y, w=None, *, lam=None, df=None): the smoothing spline, a SmoothCurve with lam,
  df, gcv, rss and merged (lambda by GCV when neither lam nor df is given).
- read_points(path, columns=None, decimal_comma=False, sort=False, skip_missing=False,
  threads=None, equal_x=False, header=None, separator=None): (x, y) arrays, as the program
  reads a file, by the same rules (a header one field short, as R's write.table writes it,
  names the fields after the row names); with equal_x, an x may equal the one before, for
  Curve(..., ties=...) or smooth to merge; header=True or False says whether the first line
  is a header, as --header and --no-header do, for a first line that could be either;
  separator is "comma", "semicolon", "tab" or "blanks", as --separator says it.
"""

from spline_report._core import (
    Curve,
    SmoothCurve,
    __version__,
    ends_kinds,
    extrapolate_rules,
    methods,
    read_points,
    smooth,
)

__all__ = [
    "Curve",
    "SmoothCurve",
    "ends_kinds",
    "extrapolate_rules",
    "methods",
    "read_points",
    "smooth",
]

# A notebook shows a curve that is a cell's value as its picture: Curve._repr_svg_ returns
# the SVG text of the program's --plot (SmoothCurve inherits it).
