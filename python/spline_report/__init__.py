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
  Curve(x, Y, axis=0) builds one curve for each series along axis of a y of any number of
  dimensions, each the bits of its own build (scipy's shapes: curve(xs) has shape
  y.shape[:axis] + xs.shape + y.shape[axis+1:]); skip_missing=True leaves out of each series
  its own NaN, masked and missing points; threads= builds the series on that many threads.
  curve.derivative(nu), curve.antiderivative() and curve.to_ppoly() (scipy's PPoly, a
  writable copy). A curve pickles and copies by its recipe, with the same bits.
- smooth(x, y, w=None, *, lam=None, df=None, axis=0, skip_missing=False, threads=None): the
  smoothing spline, a SmoothCurve with lam, df, gcv, rss and merged (lambda by GCV when
  neither lam nor df is given), arrays of the series' shape for a y of many series.
- numpy's datetime64 and pandas' Timestamps are seconds since 1970, as --time makes them; a
  NaN x gives NaN, and extrapolate="nan" NaN beyond the points.
- read_points(path, columns=None, decimal_comma=False, sort=False, skip_missing=False,
  threads=None, equal_x=False, header=None, separator=None): (x, y) arrays, as the program
  reads a file, by the same rules (a header one field short, as R's write.table writes it,
  names the fields after the row names); with equal_x, an x may equal the one before, for
  Curve(..., ties=...) or smooth to merge; header=True or False says whether the first line
  is a header, as --header and --no-header do, for a first line that could be either;
  separator is "comma", "semicolon", "tab" or "blanks", as --separator says it;
  columns=(x, y1, y2, ...) reads several y columns, a y of shape (n, k); time,
  missing, weights and slopes (keywords) as --time, --missing, --weights and --slopes, the
  last two giving (x, y, w) or (x, y, dydx).
"""

import os

import numpy as np

from spline_report._core import (
    Curve,
    SmoothCurve,
    __version__,
    ends_kinds,
    extrapolate_rules,
    methods,
    smooth,
)
from spline_report import _core

__all__ = [
    "Antiderivative",
    "Curve",
    "Derivative",
    "SmoothCurve",
    "ends_kinds",
    "extrapolate_rules",
    "methods",
    "read_points",
    "smooth",
]

# A notebook shows a curve that is a cell's value as its picture: Curve._repr_svg_ returns
# the SVG text of the program's --plot (SmoothCurve inherits it).


class Derivative:
    """Derivative nu (1, 2 or 3) of a curve, as a curve: calling it asks the curve for that
    derivative, so each value is the library's, with the curve's bits.

    Made by curve.derivative(nu); derivative(nu) of it is a higher one, antiderivative() a
    lower one (the curve's own derivative, or the curve's antiderivative's, which is the
    curve itself minus its value at the first point only in exact arithmetic: it is given
    here as the curve's derivative nu - 1 for nu > 1, and refused for nu == 1).
    """

    def __init__(self, curve, nu):
        self.curve = curve
        self.nu = nu

    def __call__(self, x, nu=0, extrapolate=None, threads=None):
        """The derivative nu of this derivative at x: the curve's derivative self.nu + nu
        (3 at most), in the shapes and with the rules of Curve.__call__."""
        return self.curve(x, nu=self.nu + nu, extrapolate=extrapolate, threads=threads)

    def derivative(self, nu=1):
        """The derivative nu of this derivative: the curve's derivative self.nu + nu."""
        return _derivative(self.curve, self.nu + nu)

    def antiderivative(self, nu=1):
        """The curve's derivative self.nu - nu, for self.nu - nu of 1 or more (the curve
        itself differs from an antiderivative by its value at the first point)."""
        if nu < 1 or self.nu - nu < 1:
            raise ValueError(f"antiderivative: nu={nu!r} of derivative {self.nu}: only a "
                             f"derivative of 1 or more is given back (use the curve itself "
                             f"or curve.antiderivative())")
        return Derivative(self.curve, self.nu - nu)

    def __repr__(self):
        return f"Derivative({self.curve!r}, nu={self.nu})"

    def __reduce__(self):
        return (Derivative, (self.curve, self.nu))


class Antiderivative:
    """The area under a curve from its first point to x, as a curve: a piecewise quartic,
    zero at the first point, whose values are the curve's integrate(x[0], x), the library's
    areas with the program's bits (not a polynomial's of its own, whose sums would round
    otherwise).

    Made by curve.antiderivative(); derivative() of it is the curve itself.
    """

    def __init__(self, curve):
        self.curve = curve

    def __call__(self, x, nu=0, extrapolate=None):
        """The area from the curve's first point to x (nu=0), or the curve's derivative
        nu - 1 at x (nu >= 1). x and the result as Curve.__call__ takes and gives them."""
        if nu:
            return self.curve(x, nu=nu - 1, extrapolate=extrapolate)
        start = self.curve.x[0]
        if np.ndim(x) == 0 and not isinstance(x, np.ndarray):
            return self.curve.integrate(start, x, extrapolate=extrapolate)
        at = np.asarray(x, dtype=np.float64)
        areas = np.array([self.curve.integrate(start, a, extrapolate=extrapolate)
                          for a in at.ravel().tolist()], dtype=np.float64)
        values = areas.reshape(at.shape + tuple(self.curve.shape))
        if self.curve.axis and at.ndim:  # scipy's shape, as the curve's own calls give
            values = np.moveaxis(values, tuple(range(at.ndim)),
                                 tuple(range(self.curve.axis, self.curve.axis + at.ndim)))
        return values

    def derivative(self, nu=1):
        """The curve itself for nu=1, its derivative nu - 1 beyond."""
        return self.curve if nu == 1 else _derivative(self.curve, nu - 1)

    def __repr__(self):
        return f"Antiderivative({self.curve!r})"

    def __reduce__(self):
        return (Antiderivative, (self.curve,))


def _derivative(curve, nu=1):
    """Derivative nu of the curve (1, 2 or 3; 0 is the curve itself), as a curve: a
    Derivative, whose values are the curve's own derivatives, bit for bit."""
    if isinstance(nu, bool) or not isinstance(nu, (int, np.integer)) or not 0 <= nu <= 3:
        raise ValueError(f"nu: {nu!r} is not a derivative the curve has (0, 1, 2 or 3)")
    return curve if nu == 0 else Derivative(curve, int(nu))


def _antiderivative(curve, nu=1):
    """The area from the curve's first point to x, as a curve (an Antiderivative): a
    piecewise quartic whose values are the library's integrate(x[0], x). Only nu=1."""
    if nu != 1:
        raise ValueError(f"antiderivative: nu={nu!r}: only the first antiderivative is given")
    return Antiderivative(curve)


def _to_ppoly(curve):
    """The curve as scipy's PPoly (scipy is needed here alone): a writable copy of c and x,
    the same axis, and scipy's rule beyond the points: "cubic" as extrapolate=True,
    "periodic" as "periodic", and None (refusing) or "nan" as extrapolate=False, NaN there;
    "linear" and "constant" have no PPoly form and are refused. scipy's own arithmetic then
    answers, within a few units of the last place of this curve's."""
    from scipy.interpolate import PPoly

    rules = {None: False, "nan": False, "cubic": True, "periodic": "periodic"}
    if curve.extrapolate not in rules:
        raise ValueError(f"to_ppoly: scipy's PPoly has no rule {curve.extrapolate!r} beyond "
                         "the points (it has 'cubic', 'periodic' and NaN)")
    ppoly = PPoly(np.array(curve.c), np.array(curve.x), extrapolate=rules[curve.extrapolate])
    ppoly.axis = curve.axis  # where answers put x's axes, as scipy's CubicSpline sets it
    return ppoly


def read_points(path, columns=None, decimal_comma=False, sort=False, skip_missing=False,
                threads=None, equal_x=False, header=None, separator=None, *, time=False,
                missing=None, weights=None, slopes=None, group=None, time_format=None):
    """The points of a file, read by the program's rules: the arrays (x, y).

    path: a str, bytes or os.PathLike.
    columns: the fields (x, y), numbers from 1 or names from the header, as --columns; or
       (x, y1, y2, ...), several y columns over the shared x, which give y of shape (n, k),
       one series a column, for Curve(x, y) or smooth(x, y). With skip_missing, each series
       leaves out its own missing values: x is then every x some series has, and y is NaN
       where a series has no point, for Curve(x, y, skip_missing=True) to leave out again.
    decimal_comma, sort, skip_missing: as --decimal-comma, --sort and --skip-missing.
    threads: the threads a large file is parsed on.
    equal_x: take an x equal to the one before, for ties= or smooth to merge.
    header: True or False, as --header or --no-header; None to let the first line say.
    separator: "comma", "semicolon", "tab" or "blanks", as --separator.
    time: x is a date or a time, made seconds since 1970, as --time.
    time_format: with time=True, the form of every x by strptime's fields ("%m/%d/%Y",
       "%Y%m%d", "%b-%d-%Y"), as --time-format; None for the forms --time reads.
    missing: texts that mark a missing value besides the usual ones, as --missing.
    weights, slopes: the field (a number from 1 or a name) of each point's weight or slope,
       as --weights and --slopes, one for every y column or a sequence of one each; then
       the arrays (x, y, w) or (x, y, dydx), w and dydx of y's shape.

    group: the field (a number from 1 or a name) whose values split a long file into
       groups, as --group: then a dict {value: (x, y)} (or (x, y, w), (x, y, dydx)) in the
       order the values first appear, the lines of a group anywhere in the file; columns
       are (x, y), the first two other fields when not given.

    Returns the arrays (x, y), or (x, y, w) or (x, y, dydx); a dict of them with group.
    Raises ValueError naming the file and line (and the y column, or the group), and
    OSError as open() does.
    """
    def read(fields, weight, slope):
        return _core.read_points(path, fields, decimal_comma, sort, skip_missing, threads,
                                 equal_x, header, separator, time=time, missing=missing,
                                 weights=weight, slopes=slope, group=group,
                                 time_format=time_format)

    many = (columns is not None and not isinstance(columns, (str, bytes, bytearray))
            and hasattr(columns, "__len__") and len(columns) > 2)
    if not many:
        return read(columns, weights, slopes)
    if group is not None:
        raise ValueError("columns: a group has one y column, not several")
    x_field, *y_fields = columns

    def each(fields, name):
        if fields is None or isinstance(fields, (str, int, np.integer)):
            return [fields] * len(y_fields)
        fields = list(fields)
        if len(fields) != len(y_fields):
            raise ValueError(f"{name}: {len(fields)} fields for {len(y_fields)} y columns "
                             "(give one for all, or one for each)")
        return fields

    if skip_missing and equal_x:
        raise ValueError("columns: several y columns with skip_missing=True take increasing x "
                         "only, not equal_x=True (the series' points could not be lined up)")
    series = []
    for y_field, weight, slope in zip(y_fields, each(weights, "weights"),
                                      each(slopes, "slopes")):
        try:
            series.append(read((x_field, y_field), weight, slope))
        except ValueError as refusal:
            if not str(refusal).startswith(os.fsdecode(path)):
                raise  # of the arguments (time_format=, separator=), not of this column
            raise ValueError(f"y column {y_field!r}: {refusal}") from None
    if skip_missing:
        x = series[0][0]
        for points in series[1:]:
            x = np.union1d(x, points[0])
    else:
        x = series[0][0]
    columns_read = []
    for part in range(1, len(series[0])):
        table = np.full((len(x), len(series)), np.nan)
        for k, points in enumerate(series):
            table[np.searchsorted(x, points[0]), k] = points[part]
        columns_read.append(table)
    return (x, *columns_read)


Curve.derivative = _derivative
Curve.antiderivative = _antiderivative
Curve.to_ppoly = _to_ppoly
