"""The broken line and the steps (--method linear, previous and next) against their peers:
linear bit for bit numpy.interp inside the points, previous and next scipy's interp1d with
kind="previous" and "next", on random and adversarial points; and the answers of a step by
its rules: a root where it jumps across y, no extremum, the area of its rectangles."""

from fractions import Fraction

import numpy as np
import pytest

import spline_report
from conftest import bits

scipy_interpolate = pytest.importorskip("scipy.interpolate")


def random_case(seed, count):
    rng = np.random.default_rng(seed)
    x = np.unique(rng.uniform(-50, 50, count) * 10.0 ** rng.integers(-3, 4))
    y = rng.normal(0, 1, x.size) * 10.0 ** rng.integers(-300, 300, x.size).astype(float)
    return x, y


def adversarial_cases():
    tiny = 5e-324
    return [
        # -0 and a slope times width that underflows to -0: numpy adds -0 + -0
        (np.array([0.0, 1.0, 3.0]), np.array([-0.0, -tiny, -0.0])),
        # subnormal ys, wide and narrow steps
        (np.array([0.0, 1e-300, 1.0, 1e300]), np.array([tiny, -tiny, 2 * tiny, 0.0])),
        # large ys whose differences stay finite, an x range near the largest double
        (np.array([-1e308, 0.0, 1e308]), np.array([8e307, -8e307, 8e307])),
        # equal ys: flat stretches
        (np.array([1.0, 2.0, 2.5, 7.0]), np.array([3.0, 3.0, 3.0, -3.0])),
        # two points
        (np.array([0.1, 0.7]), np.array([0.3, -0.2])),
    ]


def questions(x):
    """Every point, the doubles beside each, midpoints and thirds of every segment."""
    inner = np.concatenate([x, np.nextafter(x[1:], -np.inf), np.nextafter(x[:-1], np.inf),
                            x[:-1] + (x[1:] - x[:-1]) / 2, x[:-1] + (x[1:] - x[:-1]) / 3])
    return np.sort(inner[(inner >= x[0]) & (inner <= x[-1])])


CASES = [random_case(seed, count) for seed, count in [(1, 2), (2, 7), (3, 40), (4, 300)]]
CASES += adversarial_cases()


@pytest.mark.parametrize("x,y", CASES)
def test_linear_is_numpy_interp_to_the_bit(x, y):
    at = questions(x)
    got = spline_report.Curve(x, y, method="linear")(at)
    want = np.interp(at, x, y)
    assert [bits(v) for v in got] == [bits(v) for v in want]


@pytest.mark.parametrize("kind", ["previous", "next"])
@pytest.mark.parametrize("x,y", CASES)
def test_steps_are_scipy_interp1d(kind, x, y):
    at = questions(x)
    got = spline_report.Curve(x, y, method=kind)(at)
    want = scipy_interpolate.interp1d(x, y, kind=kind)(at)
    assert [bits(v) for v in got] == [bits(v) for v in want]


def test_a_slope_beyond_the_doubles_is_refused():
    # numpy gives inf and nan here; the curve leaves the range of double and is refused.
    with pytest.raises(ValueError, match="leaves the range of double"):
        spline_report.Curve([0.0, 1e-300], [-1e308, 1e308], method="linear")


X = np.array([0.0, 1.0, 2.0, 4.0, 5.0])
Y = np.array([1.0, 3.0, 2.0, 2.0, -1.0])


@pytest.mark.parametrize("kind,level,roots", [
    # previous jumps at x[k + 1], where the value is already the next y
    ("previous", 2.5, [1.0, 2.0]),
    ("previous", 0.0, [5.0]),
    ("previous", 1.0, [0.0, 1.0, 5.0]),  # the level stretch [0, 1] by its ends, a jump at 5
    # next jumps just after x[k], where the value is still y[k]
    ("next", 2.5, [0.0, 1.0]),
    ("next", 0.0, [4.0]),
    ("next", -1.0, [4.0, 5.0]),
    # the broken line crosses inside its segments
    ("linear", 2.5, [0.75, 1.5]),
])
def test_roots_of_lines_and_steps(kind, level, roots):
    # exactly: a bisection across a jump would end a double short of it
    assert spline_report.Curve(X, Y, method=kind).solve(level).tolist() == roots


def test_a_step_has_no_extremum_and_the_line_turns_at_its_corners():
    for kind in ("previous", "next"):
        assert len(spline_report.Curve(X, Y, method=kind).extrema()[0]) == 0
    x, y, _ = spline_report.Curve(X, Y, method="linear").extrema()
    assert x.tolist() == [1.0] and y.tolist() == [3.0]


@pytest.mark.parametrize("kind,level", [("previous", lambda k: k), ("next", lambda k: k + 1)])
def test_the_area_of_a_step_is_its_rectangles(kind, level):
    x = np.array([0.0, 0.1, 0.7, 2.0, 3.3])
    y = np.array([0.3, -1.7, 2.9, 0.01, 5.0])
    exact = sum(Fraction(y[level(k)]) * (Fraction(x[k + 1]) - Fraction(x[k]))
                for k in range(len(x) - 1))
    area = spline_report.Curve(x, y, method=kind).integrate(x[0], x[-1])
    assert area == pytest.approx(float(exact), rel=1e-15)


@pytest.mark.parametrize("kind,jumps", [("previous", [1.0, 2.0, 5.0]), ("next", [0.0, 1.0, 4.0])])
def test_the_picture_of_a_step_jumps_straight_up_or_down(kind, jumps):
    import re

    svg = spline_report.Curve(X, Y, method=kind)._repr_svg_()
    path = re.search(r'<path id="curve"[^>]* d="([^"]*)"', svg).group(1)
    moves = re.findall(r"([MLC])((?:[-0-9.]+,[-0-9.]+ ?)+)", path)
    ends = [tuple(map(float, points.split()[-1].split(","))) for _, points in moves]
    # the picture's x of each point, from the path's ends at the points' own x
    vertical = [ends[i][0] for i in range(1, len(ends))
                if moves[i][0] == "L" and ends[i][0] == ends[i - 1][0]]
    left, right = ends[0][0], ends[-1][0]
    assert vertical == [left + (right - left) * (j - X[0]) / (X[-1] - X[0]) for j in jumps]
    # between the jumps, every move is level
    for i in range(1, len(ends)):
        assert ends[i][0] == ends[i - 1][0] or ends[i][1] == ends[i - 1][1], moves[i]


def nearest_cases():
    """Points where scipy's bound halfway between two points is a tie, rounds or overflows."""
    one = np.nextafter(1.0, 2.0)
    two = np.nextafter(one, 2.0)
    tiny = 5e-324
    return [
        # bounds that are exact: an x at a bound takes the left point's y
        (np.array([0.0, 1.0, 2.0, 4.0]), np.array([1.0, -2.0, 3.0, 0.5])),
        # adjacent doubles: 1 + one rounds down to 1's double, one + two up to two itself,
        # where scipy's value at the point two is still one's y
        (np.array([1.0, one, two, 2.0]), np.array([4.0, -1.0, 7.0, 2.0])),
        (np.array([0.0, 1.0, one, two]), np.array([4.0, -1.0, 7.0, 2.0])),
        # -0 among the x and y, and a bound at -0 + 0
        (np.array([-1.0, -0.0, 1.0]), np.array([-0.0, 0.0, -0.0])),
        # subnormal x, whose halves round (scipy halves before it adds)
        (np.array([0.0, tiny, 3 * tiny, 4 * tiny, 1e-310]), np.array([1.0, 2.0, 3.0, 4.0, 5.0])),
        # huge x, whose sum would overflow: scipy's halves do not
        (np.array([-1.7e308, 1e308, 1.7976931348623157e308]), np.array([1.0, 2.0, 3.0])),
        (np.array([-1.7976931348623157e308, -1.6e308, 0.0]), np.array([1.0, 2.0, 3.0])),
    ]


def nearest_questions(x):
    """questions(x) and scipy's bounds with the doubles beside them."""
    bounds = x[1:] / 2.0 + x[:-1] / 2.0
    at = np.concatenate([questions(x), bounds, np.nextafter(bounds, -np.inf),
                         np.nextafter(bounds, np.inf)])
    return np.sort(at[(at >= x[0]) & (at <= x[-1])])


NEAREST_CASES = CASES + nearest_cases()


@pytest.mark.parametrize("x,y", NEAREST_CASES)
def test_nearest_is_scipy_interp1d_to_the_bit(x, y):
    at = nearest_questions(x)
    got = spline_report.Curve(x, y, method="nearest")(at)
    want = scipy_interpolate.interp1d(x, y, kind="nearest")(at)
    assert [bits(v) for v in got] == [bits(v) for v in want]


@pytest.mark.parametrize("x,y", CASES)
def test_nearest_beyond_the_points_is_scipy_extrapolate(x, y):
    span = min(x[-1] - x[0], 1e300)
    at = np.array([x[0] - span, np.nextafter(x[0], -np.inf), np.nextafter(x[-1], np.inf),
                   x[-1] + span])
    got = spline_report.Curve(x, y, method="nearest")(at, extrapolate="constant")
    want = scipy_interpolate.interp1d(x, y, kind="nearest", fill_value="extrapolate")(at)
    assert [bits(v) for v in got] == [bits(v) for v in want]


# The bounds of X are 0.5, 1.5, 3 and 4.5; nearest's levels 1, 3, 2, 2, -1 change just
# above them, at the first double above the bound.
def above(x):
    return float(np.nextafter(x, np.inf))


@pytest.mark.parametrize("level,lo,hi,extrapolate,roots", [
    (2.5, None, None, None, [above(0.5), above(1.5)]),
    (0.0, None, None, None, [above(4.5)]),
    # a level stretch by the ends of its pieces, as for every step: [0, above(0.5)] at 1,
    # then the jump from 2 down to -1 across 1
    (1.0, None, None, None, [0.0, above(0.5), above(4.5)]),
    # the jump from 1 up to 3 across 2, then the stretch of 2 from above(1.5) on, whose
    # pieces end at the points 2 and 4 and at above(4.5)
    (2.0, None, None, None, [above(0.5), above(1.5), 2.0, 4.0, above(4.5)]),
    # beyond the last point -1 goes on: the last piece and its continuation to 7
    (-1.0, 4.0, 7.0, "constant", [above(4.5), 5.0, 7.0]),
    (1.0, -3.0, 0.25, "cubic", [-3.0, 0.0, 0.25]),
])
def test_roots_of_nearest_are_at_its_jumps(level, lo, hi, extrapolate, roots):
    curve = spline_report.Curve(X, Y, method="nearest")
    assert curve.solve(level, lo, hi, extrapolate).tolist() == roots


def test_nearest_has_no_extremum_and_no_slope():
    curve = spline_report.Curve(X, Y, method="nearest")
    assert len(curve.extrema()[0]) == 0
    at = nearest_questions(X)
    assert all(bits(v) == bits(-0.0) for v in curve(at, nu=1))
    assert all(bits(v) == bits(-0.0) for v in curve(at, nu=2))


def test_the_area_of_nearest_is_its_rectangles_to_the_bounds():
    x = np.array([0.0, 0.1, 0.7, 2.0, 3.3])
    y = np.array([0.3, -1.7, 2.9, 0.01, 5.0])
    # by the bounds themselves: each point's y from the bound on its left to the one on its
    # right; the curve's jumps are a double above each bound, which the tolerance covers
    edges = [Fraction(x[0])] + [(Fraction(x[k]) + Fraction(x[k + 1])) / 2
                                for k in range(len(x) - 1)] + [Fraction(x[-1])]
    exact = sum(Fraction(y[k]) * (edges[k + 1] - edges[k]) for k in range(len(x)))
    area = spline_report.Curve(x, y, method="nearest").integrate(x[0], x[-1])
    assert area == pytest.approx(float(exact), rel=1e-15)
