"""Curve(..., ties=) against the program's --ties, bit for bit, and the merged points against
an independent calculation: each run of equal x summed from 0 in the order given (Python
floats), divided by its count, or its first or last y. read_points(equal_x=True) takes the
repeated x that the reader refuses otherwise."""

import math
import shutil
import subprocess

import numpy as np
import pytest

import spline_report
from conftest import bits, write_points

# Runs of ties at x = 1 (three points), 3 (two) and 6 (four), with y whose sums depend on
# their order: ((0 + 0.1) + 0.2) + 0.3 is not 0.1 + (0.2 + 0.3).
X = [0.0, 1.0, 1.0, 1.0, 2.0, 3.0, 3.0, 4.5, 5.0, 6.0, 6.0, 6.0, 6.0, 7.0]
Y = [1.0, 0.1, 0.2, 0.3, 3.0, 5.0, 6.0, -2.0, 0.5, 1e16, 1.0, -1e16, 3.0, 2.0]
SLOPES = [0.5, 0.1, 0.7, 0.25, 1.0, 2.0, -1.0, 0.0, 4.0, 1.0, 2.0, 3.0, 0.125, -3.0]
RULES = ["mean", "first", "last"]


def merged(x, values, rule):
    """The value of each distinct x, as the documented merging makes it."""
    out_x, out_v = [], []
    i = 0
    while i < len(x):
        end = i + 1
        while end < len(x) and x[end] == x[i]:
            end += 1
        run = values[i:end]
        if len(run) == 1:
            value = run[0]
        elif rule == "mean":
            total = 0.0
            for v in run:
                total = total + v
            value = total / len(run)
        else:
            value = run[0] if rule == "first" else run[-1]
        out_x.append(x[i])
        out_v.append(value)
        i = end
    return out_x, out_v


def test_the_order_of_the_sum_is_visible():
    # The fixture tells the documented order from others: another order or an exact mean
    # would give other bits for the runs at x = 1 and x = 6.
    _, ys = merged(X, Y, "mean")
    assert ys[1] != (0.1 + (0.2 + 0.3)) / 3 and ys[1] != 0.2
    assert ys[6] == (((1e16 + 1.0) + -1e16) + 3.0) / 4 == 0.75  # 1e16 + 1 rounds to 1e16


@pytest.mark.parametrize("rule", RULES)
def test_merged_points(rule):
    curve = spline_report.Curve(X, Y, method="pchip", ties=rule)
    xs, ys = merged(X, Y, rule)
    assert [bits(v) for v in curve.x] == [bits(v) for v in xs]
    assert [bits(v) for v in curve.y] == [bits(v) for v in ys]


@pytest.mark.parametrize("rule", RULES)
@pytest.mark.parametrize("args,keywords", [
    ([], {}),
    (["--ends", "natural"], {"ends": "natural"}),
    (["--method", "akima"], {"method": "akima"}),
    (["--method", "hermite", "--slopes", "3"], {"method": "hermite", "dydx": SLOPES}),
])
def test_the_programs_bits(tmp_path, run_program, rule, args, keywords):
    path = tmp_path / "ties.csv"
    write_points(path, X, Y, SLOPES if "dydx" in keywords else None)
    curve = spline_report.Curve(X, Y, ties=rule, **keywords)
    at = np.array([0.25, 1.0, 2.5, 3.0, 6.0, 6.5])
    report = run_program("--exact", "--sections", "coefficient,evaluation", "--derivatives",
                         "--at", ",".join(map(repr, at.tolist())), "--ties", rule, *args, path)
    rows = report["coefficient"]
    assert len(rows) == curve.c.shape[1] == len(merged(X, Y, rule)[0]) - 1
    for k, row in enumerate(rows):
        for i in range(4):
            assert bits(curve.c[i, k]) == bits(row[1 + i]), (k, i)
    for row, value, slope in zip(report["evaluation"], curve(at), curve(at, nu=1)):
        assert bits(value) == bits(row[2]) and bits(slope) == bits(row[3])


def test_hermite_slopes_are_merged_as_y():
    _, slopes = merged(X, SLOPES, "mean")
    curve = spline_report.Curve(X, Y, method="hermite", dydx=SLOPES, ties="mean")
    # At a point's x, the slope of a Hermite curve is that point's, exactly (but at the last).
    assert [bits(v) for v in curve(curve.x[:-1], nu=1)] == [bits(v) for v in slopes[:-1]]


def test_read_points_takes_equal_x_when_asked(tmp_path):
    path = tmp_path / "ties.csv"
    write_points(path, X, Y)
    x, y = spline_report.read_points(path, equal_x=True)
    assert x.tolist() == X and y.tolist() == Y
    with pytest.raises(ValueError, match=r":3: x = 1 is not greater than x = 1 on line 2 \(to "
                                         r"merge points of equal x, use equal_x=True, then "
                                         r"ties=\"mean\""):
        spline_report.read_points(path)


def test_read_points_sorts_equal_x_in_the_order_of_the_file(tmp_path):
    # Shuffled, then sorted stably by Python: the order of the file among equal x stays, so
    # that "first" is the first line of its x.
    order = [5, 1, 12, 7, 2, 0, 9, 13, 3, 10, 6, 11, 4, 8]
    path = tmp_path / "shuffled.csv"
    write_points(path, [X[i] for i in order], [Y[i] for i in order])
    expected = sorted(((X[i], Y[i]) for i in order), key=lambda point: point[0])
    x, y = spline_report.read_points(path, sort=True, equal_x=True)
    assert list(zip(x.tolist(), y.tolist())) == expected
    first = spline_report.Curve(x, y, method="pchip", ties="first")
    assert first.y.tolist() == merged([p[0] for p in expected], [p[1] for p in expected],
                                      "first")[1]


def test_refusals():
    with pytest.raises(ValueError, match="point 2: x = 1 is not greater than x = 1 of point 1"):
        spline_report.Curve(X, Y)
    with pytest.raises(ValueError, match="point 2: x = 1 is not greater than x = 1 of point 1"):
        spline_report.Curve(X, Y, ties="refuse")
    with pytest.raises(ValueError, match=r"ties: unknown rule 'average' \(the rules are None"):
        spline_report.Curve(X, Y, ties="average")
    with pytest.raises(TypeError, match=r"ties must be None or the name of a rule \('refuse', "
                                        r"'mean', 'first' or 'last'\), not int"):
        spline_report.Curve(X, Y, ties=1)
    with pytest.raises(ValueError, match="point 3: x = 0.5 is smaller than x = 1 of point 2"):
        spline_report.Curve([0, 1, 1, 0.5, 2], [1, 2, 3, 4, 5], method="pchip", ties="mean")
    with pytest.raises(ValueError, match="needs at least 4 points, found 3"):
        spline_report.Curve([0, 1, 1, 2], [1, 2, 3, 4], ties="first")


@pytest.mark.skipif(shutil.which("Rscript") is None, reason="R (Rscript) is not installed")
@pytest.mark.parametrize("rule", RULES)
def test_merged_points_against_r(rule):
    # R's approx() and spline() merge ties by stats:::regularize.values. first and last are
    # R's to the bit. R's mean() sums in long double (80 bits on x86-64, 128 on aarch64) and
    # corrects the sum, so its mean is a unit in the last place away where the sum in doubles
    # rounds once (for 0.1, 0.2, 0.3 it is the exact mean, 0.2), and far away where the sum
    # in doubles cancels (1e16, 1, -1e16, 3: R 1, here 0.75): the points up to x = 5 only.
    x, y = X[:9], Y[:9]
    function = {"mean": "mean", "first": "function(v) v[1]", "last": "function(v) v[length(v)]"}
    script = (f"x <- c({','.join(map(repr, x))}); y <- c({','.join(map(repr, y))}); "
              f"r <- suppressWarnings(stats:::regularize.values(x, y, {function[rule]})); "
              "cat(sprintf('%a', r$x), '\\n'); cat(sprintf('%a', r$y), '\\n')")
    out = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True, check=True)
    r_x, r_y = ([float.fromhex(v) for v in line.split()] for line in out.stdout.splitlines())
    curve = spline_report.Curve(x, y, method="pchip", ties=rule)
    assert curve.x.tolist() == r_x
    if rule == "mean":
        assert all(abs(a - b) <= math.ulp(b) for a, b in zip(curve.y.tolist(), r_y))
        assert curve.y.tolist() != r_y  # the fixture shows the difference
    else:
        assert curve.y.tolist() == r_y
