"""The refusals, as ValueError with the library's and the reader's own messages (those the
program prints after its name and the input's), and the face's own."""

import os
import re

import numpy as np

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
        spline_report.smooth(X, Y, [1.0, 1.0, -1.0, 1.0, 1.0])


READ_REFUSALS = [
    ("x,y\n1,2\n2,abc\n", {}, ":3: y is not a number: 'abc'"),
    ("1 2\n2 2\n2 3\n", {}, ":3: x = 2 is not greater than x = 2 on line 2 (to merge points of"
     " equal x, use equal_x=True, then ties=\"mean\", \"first\" or \"last\" in Curve(...), or"
     " smooth(...))"),
    ("1;2,5\n2;3,5\n", {}, ":1: the numbers have decimal commas, such as '2,5'; read them with"
     " decimal_comma=True"),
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
        spline_report.read_points(path, columns=(1,))  # (1, 2, 3) is two y columns


def curve_and_file(tmp_path):
    path = tmp_path / "points.txt"
    path.write_text("1,2\n2,3\n3,5\n")
    return spline_report.Curve(X, Y), path


# Each argument of a wrong type or beyond its range is refused by the exception Python's own
# functions raise for it, with the argument's name: TypeError for a wrong type (as range(1.5)
# is), OverflowError for an int no double holds (as float(10**400) is), ValueError for a
# value out of range; never pybind11's RuntimeError.
WRONG_ARGUMENTS = [
    ("x huge", lambda c, p: c(10**400), OverflowError, "x: an int too large for a double"),
    ("x huge negative", lambda c, p: c(-(10**400)), OverflowError, "x: "),
    ("x huge in a list", lambda c, p: c([1, 10**400]), OverflowError, r"x\[1\]: "),
    ("threads float", lambda c, p: c([1.0], threads=1.5), TypeError,
     "threads must be an integer, not float"),
    ("threads str", lambda c, p: c([1.0], threads="1"), TypeError, "threads must be an integer"),
    ("threads huge", lambda c, p: c([1.0], threads=10**30), ValueError,
     "threads: 1000000000000000000000000000000 is not a count"),
    ("nu float", lambda c, p: c(1.0, nu=1.5), TypeError, "nu must be an integer, not float"),
    ("nu huge", lambda c, p: c(1.0, nu=2**64), ValueError, "nu: 18446744073709551616 is not"),
    ("a str", lambda c, p: c.integrate("0", 1.0), TypeError, "a must be a real number, not str"),
    ("b None", lambda c, p: c.integrate(0.0, None), TypeError, "b must be a real number"),
    ("b huge", lambda c, p: c.integrate(0.0, 10**400), OverflowError, "b: "),
    ("a array", lambda c, p: c.integrate(np.array([0.0, 1.0]), 1.0), TypeError,
     "a must be one real number, not an array"),
    ("y str", lambda c, p: c.solve("1"), TypeError, "y must be a real number, not str"),
    ("lam str", lambda c, p: spline_report.smooth(X, Y, lam="1"), TypeError,
     "lam must be a real number, not str"),
    ("lam huge", lambda c, p: spline_report.smooth(X, Y, lam=10**400), OverflowError, "lam: "),
    ("df str", lambda c, p: spline_report.smooth(X, Y, df="3"), TypeError, "df must be"),
    ("clamped None", lambda c, p: spline_report.Curve(X, Y, ends=("clamped", 0.0, None)),
     TypeError, "ends: sn must be a real number, not NoneType"),
    ("columns int", lambda c, p: spline_report.read_points(p, columns=1), TypeError,
     "columns must be two fields"),
    ("columns float", lambda c, p: spline_report.read_points(p, columns=(1.0, 2)), TypeError,
     "columns: a field is a number from 1 or a name from the header, not float"),
    ("columns bytes", lambda c, p: spline_report.read_points(p, columns=b"12"), ValueError,
     "columns: b'12' is not two fields"),
    ("columns huge", lambda c, p: spline_report.read_points(p, columns=(1, 10**30)), ValueError,
     "columns: 1000000000000000000000000000000 is not a field number"),
    ("read threads", lambda c, p: spline_report.read_points(p, threads=2.0), TypeError,
     "threads must be an integer"),
    ("path int", lambda c, p: spline_report.read_points(3), TypeError, "PathLike"),
]


@pytest.mark.parametrize("name,call,kind,message", WRONG_ARGUMENTS)
def test_wrong_arguments_name_themselves(tmp_path, name, call, kind, message):
    curve, path = curve_and_file(tmp_path)
    with pytest.raises(kind, match=message) as refused:
        call(curve, path)
    assert type(refused.value) is kind, name


# Every public call and keyword, given values of every wrong type in turn: each is taken or
# refused as a Python function refuses, never with pybind11's RuntimeError ("Unable to cast
# Python instance to C++ type").
STRANGE_VALUES = [object(), "1", b"1", 1.5, 10**400, -(10**400), 1j, [1.0, 2.0], (), None,
                  np.array(["a"]), np.float64("nan"), True]


def public_calls(curve, path):
    smooth = spline_report.smooth(X, Y, lam=0.5)
    return {
        "Curve": (lambda **k: spline_report.Curve(**{"x": X, "y": Y, **k}),
                  ["x", "y", "ends", "method", "dydx", "extrapolate"]),
        "call": (lambda **k: curve(**{"x": 1.0, **k}), ["x", "nu", "extrapolate", "threads"]),
        "integrate": (lambda **k: curve.integrate(**{"a": 0.0, "b": 1.0, **k}),
                      ["a", "b", "extrapolate"]),
        "solve": (lambda **k: curve.solve(**k), ["y", "lo", "hi", "extrapolate"]),
        "smooth": (lambda **k: spline_report.smooth(**{"x": X, "y": Y, **k}),
                   ["x", "y", "w", "lam", "df", "extrapolate"]),
        "smooth call": (lambda **k: smooth(**{"x": [1.0], **k}), ["x", "nu", "threads"]),
        "read_points": (lambda **k: spline_report.read_points(**{"path": path, **k}),
                        ["path", "columns", "decimal_comma", "sort", "skip_missing", "threads"]),
    }


def test_no_argument_escapes_as_runtime_error(tmp_path):
    curve, path = curve_and_file(tmp_path)
    for name, (call, keywords) in public_calls(curve, path).items():
        for keyword in keywords:
            for value in STRANGE_VALUES:
                try:
                    call(**{keyword: value})
                except Exception as refused:  # noqa: BLE001 - its class is the check
                    assert isinstance(refused, (TypeError, ValueError, OverflowError, OSError)), (
                        name, keyword, value, refused)


def test_paths_are_taken_as_open_takes_them(tmp_path):
    path = tmp_path / "points.txt"
    path.write_text("1,2\n2,3\n3,5\n")
    expected = ([1.0, 2.0, 3.0], [2.0, 3.0, 5.0])
    for given in [path, str(path), os.fsencode(path)]:
        x, y = spline_report.read_points(given)
        assert (x.tolist(), y.tolist()) == expected, given
    odd = os.path.join(os.fsencode(tmp_path), b"\xff\npoints.txt")  # not UTF-8, a newline
    with open(odd, "wb") as out:
        out.write(b"1,2\n2,x\n")
    with pytest.raises(ValueError) as refused:
        spline_report.read_points(odd)
    assert str(refused.value) == str(tmp_path) + "/\\xff\\x0apoints.txt:2: y is not a number: 'x'"
    # What open() raises, read_points raises: the same class, errno and filename.
    for bad in [str(path) + "\0anything", os.fsencode(path) + b"\0", str(tmp_path),
                tmp_path / "none.txt", os.fsencode(tmp_path / "none.txt")]:
        with pytest.raises((OSError, ValueError)) as opened:
            open(bad, "rb")  # noqa: SIM115 - it raises
        with pytest.raises(type(opened.value)) as read:
            spline_report.read_points(bad)
        assert type(read.value) is type(opened.value), bad
        assert str(read.value) == str(opened.value), bad


# Curve.__new__(Curve) makes an instance that holds no curve: every method and property
# refuses it, rather than read memory that was never a curve.
UNINITIALISED = [
    ("call", lambda c: c(1.0)),
    ("call array", lambda c: c([1.0, 2.0])),
    ("integrate", lambda c: c.integrate(0.0, 1.0)),
    ("solve", lambda c: c.solve(0.0)),
    ("extrema", lambda c: c.extrema()),
    ("len", len),
    ("repr", repr),
    ("svg", lambda c: c._repr_svg_()),
    ("x", lambda c: c.x),
    ("y", lambda c: c.y),
    ("c", lambda c: c.c),
    ("method", lambda c: c.method),
    ("ends", lambda c: c.ends),
    ("extrapolate", lambda c: c.extrapolate),
]
SMOOTH_ONLY = [(name, (lambda field: lambda c: getattr(c, field))(name))
               for name in ["lam", "df", "gcv", "rss", "merged"]]


@pytest.mark.parametrize("kind", ["Curve", "SmoothCurve"])
def test_an_instance_whose_init_never_ran_is_refused(kind):
    cls = getattr(spline_report, kind)
    calls = UNINITIALISED + (SMOOTH_ONLY if kind == "SmoothCurve" else [])
    for name, call in calls:
        empty = cls.__new__(cls)
        with pytest.raises(ValueError, match=f"^{kind} is not initialised: its __init__ never ran"):
            call(empty)
        del empty  # and is dropped without harm
