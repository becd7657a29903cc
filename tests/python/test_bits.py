"""Every number from Python against the built program's --exact output, bit for bit: the
coefficients, values, slopes, second derivatives, areas, roots and extrema, for every kind of
ends, every method and the smoothing spline, inside the points and beyond them."""

import numpy as np
import pytest

import spline_report
from conftest import bits, random_points, write_points

# (the program's arguments, the Python curve's keywords, the points)
KINDS = [
    (["--ends", "straight-last"], {"ends": "straight-last"}, {}),
    (["--ends", "natural"], {"ends": "natural"}, {}),
    (["--ends=clamped:0.5,-2"], {"ends": ("clamped", 0.5, -2.0)}, {}),
    (["--ends", "not-a-knot"], {"ends": "not-a-knot"}, {}),
    (["--ends", "periodic"], {"ends": "periodic"}, {"periodic": True}),
    # every method of the library's table but the spline (above) and hermite (below)
    *[(["--method", m], {"method": m}, {}) for m in spline_report.methods
      if m not in ("spline", "hermite")],
    (["--method", "hermite", "--slopes", "3"], {"method": "hermite"}, {"slopes": True}),
]
SEEDS = [1, 2, 3]


def case(tmp_path, seed, points, count=12):
    x, y = random_points(seed, count, periodic=points.get("periodic", False))
    slopes = [((i * 7919) % 13 - 6) / 4.0 for i in range(count)] if points.get("slopes") else None
    path = tmp_path / "points.csv"
    write_points(path, x, y, slopes)
    return path, np.array(x), np.array(y), slopes


def questions(x):
    """x values at every point, between points, at -0.0 where inside, and the bounds."""
    inside = [x[0], x[-1], *x[1:-1], *((x[1:] + x[:-1]) / 2), np.nextafter(x[-1], -np.inf)]
    return np.array(inside)


@pytest.mark.parametrize("seed", SEEDS)
@pytest.mark.parametrize("args,keywords,points", KINDS)
def test_coefficients_values_and_calculus(tmp_path, run_program, seed, args, keywords, points):
    path, x, y, slopes = case(tmp_path, seed, points)
    if slopes is not None:
        keywords = dict(keywords, dydx=slopes)
    curve = spline_report.Curve(x, y, **keywords)
    at = questions(x)
    a, b = x[0] + (x[1] - x[0]) / 3, x[-2] + (x[-1] - x[-2]) / 2
    report = run_program("--exact", "--sections", "coefficient,evaluation,integral",
                         "--derivatives", "--at", ",".join(map(repr, at.tolist())),
                         "--integral", f"{a!r},{b!r}", "--integral", f"{b!r},{a!r}", *args, path)

    rows = report["coefficient"]
    assert len(rows) == len(curve) - 1 == curve.c.shape[1]
    for k, row in enumerate(rows):
        for i in range(4):
            assert bits(curve.c[i, k]) == bits(row[1 + i]), (k, i)
    values, slopes_at, curvatures = curve(at), curve(at, nu=1), curve(at, nu=2)
    assert len(report["evaluation"]) == len(at)
    for j, row in enumerate(report["evaluation"]):
        assert bits(at[j]) == bits(row[1])
        assert bits(values[j]) == bits(row[2]), j
        assert bits(slopes_at[j]) == bits(row[3]), j
        assert bits(curvatures[j]) == bits(row[4]), j
        assert bits(curve(float(at[j]))) == bits(row[2]), j  # the scalar call too
    areas = report["integral"]
    assert bits(curve.integrate(a, b)) == bits(areas[0][3])
    assert bits(curve.integrate(b, a)) == bits(areas[1][3])


@pytest.mark.parametrize("args,keywords,points", KINDS)
def test_roots_and_extrema(tmp_path, run_program, args, keywords, points):
    path, x, y, slopes = case(tmp_path, 11, points, count=20)
    if slopes is not None:
        keywords = dict(keywords, dydx=slopes)
    curve = spline_report.Curve(x, y, **keywords)
    level = float(np.median(y))
    report = run_program("--exact", "--sections", "solve,extrema", "--solve", repr(level),
                         "--extrema", *args, path)
    roots = curve.solve(level)
    assert len(roots) > 0
    assert [bits(v) for v in roots] == [bits(row[2]) for row in report["solve"]]
    ex, ey, maximum = curve.extrema()
    rows = report["extrema"]
    # a step has no extremum (it turns only by its jumps); every other curve here has some
    assert len(rows) == len(ex) > 0 or (len(ex) == 0 and not rows and
                                        keywords.get("method") in ("previous", "next", "nearest"))
    for j, row in enumerate(rows):
        assert (bits(ex[j]), bits(ey[j])) == (bits(row[1]), bits(row[2]))
        assert ("max" if maximum[j] else "min") == row[3]


RULES = ["cubic", "linear", "constant"]


@pytest.mark.parametrize("rule", RULES + ["periodic"])
def test_beyond_the_points(tmp_path, run_program, rule):
    periodic = rule == "periodic"
    path, x, y, _ = case(tmp_path, 5, {"periodic": periodic})
    ends = "periodic" if periodic else "natural"
    curve = spline_report.Curve(x, y, ends=ends)
    width = x[-1] - x[0]
    at = np.array([x[0] - width * 2.5, x[0] - 0.25, x[-1] + 0.5, x[-1] + width * 3.25])
    a, b = x[0] - 1.5, x[-1] + 2.0
    report = run_program("--exact", "--sections", "evaluation,integral", "--derivatives",
                         "--extrapolate", rule, "--ends", ends,
                         "--at", ",".join(map(repr, at.tolist())), "--integral", f"{a!r},{b!r}",
                         path)
    assert len(report["evaluation"]) == len(at)
    for nu in range(3):
        got = curve(at, nu=nu, extrapolate=rule)
        assert [bits(v) for v in got] == [bits(row[2 + nu]) for row in report["evaluation"]]
    assert bits(curve.integrate(a, b, extrapolate=rule)) == bits(report["integral"][0][3])
    # A rule given to the curve is that of every call that gives none.
    held = spline_report.Curve(x, y, ends=ends, extrapolate=rule)
    assert [bits(v) for v in held(at)] == [bits(row[2]) for row in report["evaluation"]]


@pytest.mark.parametrize("rule", RULES + ["periodic"])
def test_solve_in_a_range_beyond_the_points(tmp_path, run_program, rule):
    # The roots in [lo, hi] of the curve continued by the rule: the program's
    # --solve Y@A,B --extrapolate RULE, bit for bit; each a place where the continued curve
    # is the level within rounding, in increasing x, within the range.
    periodic = rule == "periodic"
    path, x, y, _ = case(tmp_path, 9, {"periodic": periodic})
    ends = "periodic" if periodic else "natural"
    curve = spline_report.Curve(x, y, ends=ends)
    width = x[-1] - x[0]
    lo, hi = x[0] - width * 1.5, x[-1] + width * 1.25
    level = float(np.median(y)) if rule != "constant" else float(y[-1])
    report = run_program("--exact", "--sections", "solve", "--ends", ends, "--extrapolate", rule,
                         "--solve", f"{level!r}@{lo!r},{hi!r}", path)
    roots = curve.solve(level, lo, hi, extrapolate=rule)
    assert len(roots) > 0
    assert [bits(v) for v in roots] == [bits(row[2]) for row in report["solve"]]
    assert all(lo <= r <= hi for r in roots) and list(roots) == sorted(set(roots))
    scale = max(abs(v) for v in y)
    np.testing.assert_allclose(curve(roots, extrapolate=rule), level, rtol=0, atol=1e-9 * scale)
    if rule == "constant":
        # Right of the points the curve is y[-1] all the way to hi: a stretch ending at hi.
        assert roots[-1] == hi and report["solve"][-1][3] == "constant"
    # A rule given to the curve is that of a call that gives none; without a range, the
    # points' range.
    held = spline_report.Curve(x, y, ends=ends, extrapolate=rule)
    assert [bits(v) for v in held.solve(level, lo=lo, hi=hi)] == [bits(v) for v in roots]
    inside = [r for r in roots if x[0] <= r <= x[-1]]
    assert [bits(v) for v in curve.solve(level)] == [bits(v) for v in inside]


SMOOTHING = [("lambda=0.5", {"lam": 0.5}), ("df=5", {"df": 5.0}), ("gcv", {})]


@pytest.mark.parametrize("rule,keywords", SMOOTHING)
def test_smoothing(tmp_path, run_program, rule, keywords):
    x, y = random_points(7, 30)
    path = tmp_path / "points.csv"
    write_points(path, x, y)
    fit = spline_report.smooth(x, y, **keywords)
    at = questions(np.array(x))
    report = run_program("--exact", "--sections", "smoothing,coefficient,evaluation",
                         "--smooth", rule, "--at", ",".join(map(repr, at.tolist())), path)
    chosen = {row[0]: row[1] for row in report["smoothing"]}
    assert bits(fit.lam) == bits(chosen["lambda"])
    assert bits(fit.df) == bits(chosen["df"])
    assert bits(fit.gcv) == bits(chosen["gcv"])
    assert bits(fit.rss) == bits(chosen["rss"])
    assert fit.merged == int(chosen["merged"])
    assert len(report["coefficient"]) == fit.c.shape[1] == len(x) - 1
    assert len(report["evaluation"]) == len(at)
    for k, row in enumerate(report["coefficient"]):
        assert [bits(fit.c[i, k]) for i in range(4)] == [bits(v) for v in row[1:5]]
    assert [bits(v) for v in fit(at)] == [bits(row[2]) for row in report["evaluation"]]


def test_signs_of_zero(tmp_path, run_program):
    # A curve through zeros has every coefficient 0; the program's and Python's must agree in
    # the sign of each, and a value at -0.0 is the first point's.
    x = [-2.0, -1.0, 0.5, 3.0, 4.0]
    y = [0.0, -0.0, 0.0, -0.0, 0.0]
    path = tmp_path / "zeros.csv"
    write_points(path, x, y)
    for ends in ["straight-last", "natural", "not-a-knot"]:
        curve = spline_report.Curve(x, y, ends=ends)
        report = run_program("--exact", "--sections", "coefficient,evaluation", "--derivatives",
                             "--at", "-0,-1,0.5,3.5", "--ends", ends, path)
        assert len(report["coefficient"]) == 4 and len(report["evaluation"]) == 4
        for k, row in enumerate(report["coefficient"]):
            assert [bits(curve.c[i, k]) for i in range(4)] == [bits(v) for v in row[1:5]]
        at = np.array([-0.0, -1.0, 0.5, 3.5])
        for nu in range(3):
            assert [bits(v) for v in curve(at, nu=nu)] == [
                bits(row[2 + nu]) for row in report["evaluation"]]


def test_read_points_is_the_programs_reading(tmp_path, run_program):
    # The points Python reads are those the program reports in its input section.
    path = tmp_path / "points.csv"
    path.write_text("time;value\n# a comment\n3,5;1,25\n1,5;-2\n\n2,25;1e1\n")
    x, y = spline_report.read_points(path, columns=("time", "value"), decimal_comma=True,
                                     sort=True)
    report = run_program("--exact", "--sections", "input", "--columns", "time,value",
                         "--decimal-comma", "--sort", "--ends", "clamped:0,0", path)
    assert [(bits(a), bits(b)) for a, b in zip(x, y)] == [
        (bits(row[1]), bits(row[2])) for row in report["input data"]]
    assert x.tolist() == [1.5, 2.25, 3.5] and y.tolist() == [-2.0, 10.0, 1.25]
