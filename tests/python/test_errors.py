"""The refusals, as ValueError with the library's and the reader's own messages (those the
program prints after its name and the input's), and the face's own."""

import re

import pytest

import spline_report

X = [0.0, 1.0, 3.0, 4.0, 5.0]
Y = [1.0, 3.0, -2.0, 0.0, 4.0]

CURVE_REFUSALS = [
    (([0.0, 2.0, 1.0, 3.0], [1, 2, 3, 4]), {},
     "point 2: x = 1 is not greater than x = 2 of point 1"),
    (([0.0, 1.0, 1.0, 3.0], [1, 2, 3, 4]), {"ends": "natural"},
     "point 2: x = 1 is not greater than x = 1 of point 1"),
    (([0.0, 1.0, 2.0], [1, 2, 3]), {}, "needs at least 4 points, found 3"),
    (([0.0, 1.0, 2.0], [1, 2, 3]), {"ends": "not-a-knot"}, "needs at least 4 points, found 3"),
    (([0.0], [1.0]), {"method": "pchip"}, "needs at least 2 points, found 1"),
    ((X, Y), {"ends": "periodic"},
     "periodic ends need the first and the last y equal, got y = 1 and y = 4"),
    ((X, Y), {"ends": ("clamped", float("nan"), 1.0)}, "clamped"),
    ((X, Y), {"ends": "free"}, "ends: unknown kind 'free'"),
    ((X, Y), {"ends": "clamped"}, "ends: clamped needs its two slopes, as ('clamped', s0, sn)"),
    ((X, Y), {"ends": ("clamped", 1.0)}, "is not a kind of ends"),
    ((X, Y), {"method": "cubic"}, "method: unknown method 'cubic'"),
    ((X, Y), {"method": "pchip", "ends": "natural"}, "ends: only method 'spline'"),
    ((X, Y), {"method": "hermite"}, "dydx: method 'hermite' needs the slope at every point"),
    ((X, Y), {"method": "hermite", "dydx": [1.0, 2.0]}, "2 slopes"),
    ((X, Y), {"extrapolate": "mirror"}, "extrapolate: unknown rule 'mirror'"),
    (([0.0, 1e300, 2e300, 3e300], [0.0, -1e308, 1e308, 0.0]), {},
     "the curve leaves the range of double"),
]


@pytest.mark.parametrize("args,keywords,message", CURVE_REFUSALS)
def test_curve_refusals(args, keywords, message):
    with pytest.raises(ValueError, match=re.escape(message)) as refused:
        spline_report.Curve(*args, **keywords)
    assert "spline::" not in str(refused.value)  # no C++ caller named to a Python user


def test_evaluation_refusals():
    curve = spline_report.Curve(X, Y)
    with pytest.raises(ValueError, match=re.escape("x = 9 is outside the points' range [0, 5]")):
        curve(9.0)
    with pytest.raises(ValueError, match=re.escape("x[2] = -1 is outside the points' range [0, 5]")):
        curve([1.0, 2.0, -1.0])
    with pytest.raises(ValueError, match=re.escape("x = 6 is outside the points' range [0, 5]")):
        curve.integrate(1.0, 6.0)
    with pytest.raises(ValueError, match="nu: 4 is not a derivative"):
        curve(1.0, nu=4)
    with pytest.raises(ValueError, match="nu: the third derivative is only within the points"):
        curve([1.0], nu=3, extrapolate="linear")
    with pytest.raises(ValueError, match="periodic"):
        curve(6.0, extrapolate="periodic")  # these ends are not periodic
    with pytest.raises(ValueError, match="y = nan"):
        curve.solve(float("nan"))
    with pytest.raises(ValueError, match="threads: -1"):
        curve([1.0], threads=-1)


def test_smoothing_refusals():
    with pytest.raises(ValueError, match="give lam or df, not both"):
        spline_report.smooth(X, Y, lam=1.0, df=3.0)
    with pytest.raises(ValueError, match="lambda"):
        spline_report.smooth(X, Y, lam=-1.0)
    with pytest.raises(ValueError, match="weight"):
        spline_report.smooth(X, Y, [1.0, 1.0, 0.0, 1.0, 1.0])


READ_REFUSALS = [
    ("x,y\n1,2\n2,abc\n", {}, ":3: y is not a number: 'abc'"),
    ("1 2\n2 2\n2 3\n", {}, ":3: x = 2 is not greater than x = 2 on line 2"),
    ("1;2,5\n2;3,5\n", {}, ":1: the numbers have decimal commas, such as '2,5'; read them with --decimal-comma"),
    ("1,2\n2,\n3,4\n", {}, ":2: missing y"),
    ("t,v\n1,2\n", {"columns": ("t", "w")}, ":1: the header has no column 'w'; its columns are 't', 'v'"),
]


@pytest.mark.parametrize("text,keywords,message", READ_REFUSALS)
def test_read_refusals_name_file_and_line(tmp_path, text, keywords, message):
    path = tmp_path / "points.txt"
    path.write_text(text)
    with pytest.raises(ValueError) as refused:
        spline_report.read_points(path, **keywords)
    assert str(refused.value).startswith(str(path) + message.split(" (")[0])


def test_read_options_accept_what_they_name(tmp_path):
    path = tmp_path / "points.txt"
    path.write_text("a b c\n3 0 1\n1 NA 2\n2 9 0.5\n")
    x, y = spline_report.read_points(path, columns=(1, 3), sort=True)
    assert (x.tolist(), y.tolist()) == ([1.0, 2.0, 3.0], [2.0, 0.5, 1.0])
    x, y = spline_report.read_points(str(path), columns=("a", "b"), sort=True, skip_missing=True)
    assert (x.tolist(), y.tolist()) == ([2.0, 3.0], [9.0, 0.0])
    with pytest.raises(FileNotFoundError):
        spline_report.read_points(tmp_path / "none.txt")
    with pytest.raises(ValueError, match="columns"):
        spline_report.read_points(path, columns=(1, 2, 3))
