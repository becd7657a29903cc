"""The smoothing fit's statistics against R's smooth.spline (where Rscript is installed) and
against dense linear algebra in numpy: the GCV score over the observations of data with
repeated x, leave-one-out CV, leverages, points of weight 0, standard errors and bands.

The data sets (tests/data/smoothing/) were written once from R's datasets package (sorted by
x, ties in the order of R's rows); cars stands in for sklearn's linnerud, which R lacks, and
tied_weighted.csv is 61 observations at 30 distinct x with weights, drawn with set.seed(34).
"""

import csv
import math
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import spline_report

DATA = pathlib.Path(__file__).resolve().parent.parent / "data" / "smoothing"
SETS = ["puromycin", "iris", "stackloss", "chickweight", "cars", "tied_weighted"]
needs_r = pytest.mark.skipif(shutil.which("Rscript") is None, reason="R (Rscript) is not installed")


def columns(name):
    with open(DATA / f"{name}.csv", encoding="ascii") as lines:
        rows = list(csv.reader(lines))[1:]
    x = [float(r[0]) for r in rows]
    y = [float(r[1]) for r in rows]
    w = [float(r[2]) for r in rows] if len(rows[0]) > 2 else None
    return x, y, w


def r_fit(x, y, w, extra=""):
    """R's smooth.spline(all.knots = TRUE): its df and cv.crit, in 17 digits."""
    def vector(values):
        return "c(" + ",".join(map(repr, values)) + ")"
    weights = f"w = {vector(w)}, " if w is not None else ""
    script = (f"f <- suppressWarnings(smooth.spline({vector(x)}, {vector(y)}, {weights}"
              f"all.knots = TRUE{extra})); cat(sprintf('%.17g', c(f$df, f$cv.crit)))")
    out = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True, check=True)
    return [float(v) for v in out.stdout.split()]


@needs_r
@pytest.mark.parametrize("name", SETS)
def test_gcv_over_the_observations_is_r_s(name):
    # With repeated x, R scores the observations: df within 1 %, gcv within 0.1 % of cv.crit
    # (both agree to about 1e-4 and 4e-5: R's search is a golden section over its spar).
    x, y, w = columns(name)
    assert len(set(x)) < len(x)
    fit = spline_report.smooth(x, y, w)
    r_df, r_gcv = r_fit(x, y, w)
    assert fit.df == pytest.approx(r_df, rel=0.01)
    assert fit.gcv == pytest.approx(r_gcv, rel=0.001)


@needs_r
@pytest.mark.parametrize("name", SETS + ["noisy", "noisy_weighted"])
def test_leave_one_out_cv_is_r_s(name):
    # R's cv = TRUE at the df of this fit gives the same score (its df a little off: 1e-4),
    # and this search's score is no higher than R's own choice, within 1e-4 (on tied data
    # R's search stops at a local minimum 7e-4 to 6 % higher; without ties the two choose
    # the same df, and R's scores lie up to 1e-5 from those of the dense computation below).
    if name.startswith("noisy"):
        rng = np.random.default_rng(5)
        x = np.sort(rng.uniform(0, 10, 80)).tolist()
        y = (np.sin(x) + rng.normal(0, 0.3, 80)).tolist()
        w = rng.uniform(0.5, 2, 80).tolist() if name == "noisy_weighted" else None
    else:
        x, y, w = columns(name)
    fit = spline_report.smooth(x, y, w, lam="cv")
    at_df, at_cv = r_fit(x, y, w, f", cv = TRUE, df = {fit.df!r}")
    assert at_df == pytest.approx(fit.df, rel=1e-3)
    assert fit.cv == pytest.approx(at_cv, rel=1e-4)
    r_df, r_cv = r_fit(x, y, w, ", cv = TRUE")
    assert fit.cv <= r_cv * (1 + 1e-4)
    if name.startswith("noisy"):
        assert fit.df == pytest.approx(r_df, rel=0.01)


def dense(x, y, w, lam):
    """The fit by dense matrices: P = (W + lam Q R^-1 Q')^-1, g = P W y, the hat matrix P W,
    and the posterior covariance over sigma^2 of (g, S), with S = R^-1 Q' g (0 at the ends)."""
    x, y, w = (np.asarray(v, float) for v in (x, y, w))
    n = len(x)
    h = np.diff(x)
    Q = np.zeros((n, n - 2))
    R = np.zeros((n - 2, n - 2))
    for j in range(1, n - 1):
        u = j - 1
        Q[j - 1, u], Q[j, u], Q[j + 1, u] = 1 / h[j - 1], -1 / h[j - 1] - 1 / h[j], 1 / h[j]
        R[u, u] = (h[j - 1] + h[j]) / 3
        if u + 1 < n - 2:
            R[u, u + 1] = R[u + 1, u] = h[j] / 6
    G = np.linalg.solve(R, Q.T)
    P = np.linalg.inv(np.diag(w) + lam * (Q @ G))
    g = P @ (w * y)
    A = np.zeros((2 * n, n))
    A[:n] = np.eye(n)
    A[n + 1:2 * n - 1] = G
    return g, np.diag(P @ np.diag(w)), A @ P @ A.T


def dense_variance(x, cov, at, beyond="line"):
    """The variance over sigma^2 of the curve at x = at: its weights on (g, S) times cov.
    Beyond the points, the natural end's line, or with beyond="cubic" the end segment's
    cubic continued (the same weights as within it)."""
    n = len(x)
    k = min(max(int(np.searchsorted(x, at, side="right")) - 1, 0), n - 2)
    h = x[k + 1] - x[k]
    t = (at - x[k]) / h
    c = np.zeros(2 * n)
    if at < x[0] and beyond == "line":  # g0 + (at - x0) * slope at x0
        c[0], c[1], c[n + 1] = 1 - t, t, -h * h * t / 6
    elif at > x[-1] and beyond == "line":
        d = t - 1
        c[k], c[k + 1], c[n + k] = -d, 1 + d, h * h * d / 6
    else:
        b = h * h * t * (1 - t) / 6
        c[k], c[k + 1], c[n + k], c[n + k + 1] = 1 - t, t, -b * (2 - t), -b * (1 + t)
    return c @ cov @ c


@pytest.mark.parametrize("n, lam", [(12, 0.3), (40, 0.002), (40, 5.0)])
def test_leverages_cv_and_standard_errors_are_the_dense_computation(n, lam):
    rng = np.random.default_rng(n)
    x = np.sort(rng.uniform(0, 5, n))
    y = np.sin(x) + rng.normal(0, 0.2, n)
    w = rng.uniform(0.5, 2, n)
    fit = spline_report.smooth(x, y, w, lam=lam)
    g, leverage, cov = dense(x, y, w, lam)
    # The dense inverse of W + lam K loses digits with the condition of K (widths 0.12,
    # K about 1 / h^3): 1e-9 is what numpy keeps at lam = 5, a wrong band gives 1e-2.
    assert np.max(np.abs(fit.leverages - leverage)) < 1e-9
    assert np.max(np.abs(fit.residuals - (y - g))) < 1e-9
    assert fit.df == pytest.approx(leverage.sum(), rel=1e-9)
    sigma2 = np.sum(w * (y - g) ** 2) / (n - leverage.sum())
    assert fit.sigma2 == pytest.approx(sigma2, rel=1e-8)
    assert fit.cv == pytest.approx(np.sum(w * ((y - g) / (1 - leverage)) ** 2) / w.sum(),
                                   rel=1e-8)
    at = np.concatenate([np.linspace(x[0] - 1, x[-1] + 1, 61), x])
    want = np.sqrt(sigma2 * np.array([dense_variance(x, cov, v) for v in at]))
    got = fit.se(at, extrapolate="linear")
    assert np.max(np.abs(got / want - 1)) < 1e-8
    # At the points themselves, sqrt(sigma^2 * leverage / w).
    assert np.allclose(fit.se(x), np.sqrt(sigma2 * leverage / w), rtol=1e-8, atol=0)


def test_the_95_percent_band_covers_the_true_curve_95_percent_of_the_time():
    # 500 samples of y = sin(2 pi x) + x at 100 even x with noise of sd 0.3, each fitted by
    # GCV: the share of the 100 x where the band covers the true curve, averaged over the
    # samples (Wahba's band is a band on average over x), is 0.95 within 3 standard errors
    # of that average (its sampling error, about 0.003 here).
    rng = np.random.default_rng(2027)
    x = np.linspace(0, 1, 100)
    truth = np.sin(2 * np.pi * x) + x
    shares = []
    for _ in range(500):
        fit = spline_report.smooth(x, truth + rng.normal(0, 0.3, x.size))
        lower, upper = fit.band(x, 0.95)
        shares.append(np.mean((lower <= truth) & (truth <= upper)))
    shares = np.array(shares)
    error = shares.std(ddof=1) / math.sqrt(len(shares))
    assert abs(shares.mean() - 0.95) < 3 * error
    # The prediction band covers new observations at the same rate.
    fit = spline_report.smooth(x, truth + rng.normal(0, 0.3, x.size))
    lower, upper = fit.band(np.tile(x, 200), 0.95, kind="prediction")
    new = np.tile(truth, 200) + rng.normal(0, 0.3, 20000)
    assert abs(np.mean((lower <= new) & (new <= upper)) - 0.95) < 0.02


def test_band_is_the_value_plus_and_minus_the_quantile_times_se():
    x, y, w = columns("tied_weighted")
    fit = spline_report.smooth(x, y, w)
    at = np.linspace(1, 15, 9)
    lower, upper = fit.band(at, level=0.99)
    z = 2.5758293035489004539  # mpmath: the normal quantile at 0.995
    assert np.allclose((upper - lower) / 2, z * fit.se(at), rtol=1e-14, atol=0)
    assert np.allclose((upper + lower) / 2, fit(at), rtol=1e-14, atol=1e-14)
    low, high = fit.band(at, level=0.99, kind="prediction")
    assert np.allclose((high - low) / 2, z * np.sqrt(fit.se(at) ** 2 + fit.sigma2), rtol=1e-14)
    assert isinstance(fit.se(3.0), float)
    with pytest.raises(ValueError, match="kind = 'both'"):
        fit.band(at, kind="both")
    with pytest.raises(ValueError, match="level 1.5"):
        fit.band(at, level=1.5)
    with pytest.raises(TypeError, match="'gcv' or 'cv' \\(lam = 'loo'\\)"):
        spline_report.smooth(x, y, w, lam="loo")


def test_a_point_of_weight_zero_pulls_nothing():
    x, y, w = columns("tied_weighted")
    w = list(w)
    masked = [0, 5, 6, 60]
    for i in masked:
        w[i] = 0.0
    fit = spline_report.smooth(x, y, w, lam=0.5)
    keep = [i for i in range(len(x)) if i not in masked]
    without = spline_report.smooth([x[i] for i in keep], [y[i] for i in keep],
                                   [w[i] for i in keep], lam=0.5)
    at = np.linspace(x[0], x[-1], 101)
    assert np.max(np.abs(fit(at) - without(at, extrapolate="linear"))) < 1e-12
    assert fit.df == pytest.approx(without.df, rel=1e-13)
    assert [fit.leverages[i] for i in masked] == [0.0] * len(masked)
    assert fit.leverages.sum() == pytest.approx(fit.df, rel=1e-12)
    # The score counts the 57 observations of weight above 0 (x is repeated in both).
    assert fit.gcv == pytest.approx(without.gcv, rel=1e-12)


def test_the_program_s_band_and_leverages_are_the_dense_computation(tmp_path):
    # spline-report --smooth lambda=0.3 --weights 3 --band 0.9: the input section's leverage
    # and residual of each point, and the evaluation rows' se, confidence and prediction
    # bands (z = 1.6448536269514722, mpmath's quantile at 0.95), from the dense matrices.
    import json
    import os
    rng = np.random.default_rng(34)
    n = 15
    x = np.sort(rng.uniform(0, 6, n))
    y = np.cos(x) + rng.normal(0, 0.25, n)
    w = rng.uniform(0.5, 2, n)
    path = tmp_path / "points.csv"
    path.write_text("".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in zip(x, y, w)), "ascii")
    at = [x[0] - 0.5, 0.3, 2.0, 4.75, x[-1]]
    out = subprocess.run([os.environ["SPLINE_REPORT_PROGRAM"], "--smooth", "lambda=0.3",
                          "--weights", "3", "--band", "0.9", "--extrapolate", "linear",
                          "--at", ",".join(map(repr, at)), "--exact", "--format", "json",
                          "--sections", "input,evaluation", str(path)],
                         capture_output=True, text=True, check=True)
    report = json.loads(out.stdout)
    assert report["input"]["columns"] == ["n", "xn", "yn", "leverage", "residual"]
    assert report["evaluation"]["columns"] == ["No", "x", "y", "se", "lower", "upper", "plower",
                                               "pupper", "extrapolated"]
    g, leverage, cov = dense(x, y, w, 0.3)
    rows = np.array([row[3:5] for row in report["input"]["rows"]])
    assert np.max(np.abs(rows[:, 0] - leverage)) < 1e-10
    assert np.max(np.abs(rows[:, 1] - (y - g))) < 1e-10
    sigma2 = np.sum(w * (y - g) ** 2) / (n - leverage.sum())
    z = 1.6448536269514722
    for row, a in zip(report["evaluation"]["rows"], at):
        _, _, value, se, lower, upper, plower, pupper, _ = row
        want = math.sqrt(sigma2 * dense_variance(x, cov, a))
        assert se == pytest.approx(want, rel=1e-9)
        assert (lower, upper) == pytest.approx((value - z * se, value + z * se), rel=1e-15)
        half = z * math.sqrt(se * se + sigma2)
        assert (plower, pupper) == pytest.approx((value - half, value + half), rel=1e-15)


def test_with_cubic_extrapolation_the_band_is_that_of_the_end_segments_cubics(tmp_path):
    # extrapolate="cubic" continues the end segments' cubics, which are not the natural ends'
    # lines (the third derivative there is not 0): the standard error beyond the points is
    # that of the value the curve gives there, in Python and in the program's rows, and the
    # band is centred on that value. Beyond an end of weight 0 the curve's end segment is the
    # line, and so is its band.
    import json
    import os
    rng = np.random.default_rng(35)
    n = 14
    x = np.sort(rng.uniform(0, 6, n))
    y = np.sin(x) + rng.normal(0, 0.25, n)
    w = rng.uniform(0.5, 2, n)
    fit = spline_report.smooth(x, y, w, lam=0.4)
    g, leverage, cov = dense(x, y, w, 0.4)
    sigma2 = np.sum(w * (y - g) ** 2) / (n - leverage.sum())
    at = np.array([x[0] - 2, x[0] - 0.2, x[-1] + 0.2, x[-1] + 3])
    want = np.sqrt(sigma2 * np.array([dense_variance(x, cov, a, "cubic") for a in at]))
    line = np.sqrt(sigma2 * np.array([dense_variance(x, cov, a) for a in at]))
    assert np.min(np.abs(line / want - 1)) > 1e-3  # the line's would be told apart
    assert np.max(np.abs(fit.se(at, extrapolate="cubic") / want - 1)) < 1e-9
    lower, upper = fit.band(at, 0.9, extrapolate="cubic")
    assert (lower + upper) / 2 == pytest.approx(fit(at, extrapolate="cubic"), rel=1e-14)
    path = tmp_path / "points.csv"
    path.write_text("".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in zip(x, y, w)), "ascii")
    out = subprocess.run([os.environ["SPLINE_REPORT_PROGRAM"], "--smooth", "lambda=0.4",
                          "--weights", "3", "--band", "0.9", "--extrapolate", "cubic",
                          "--at", ",".join(map(repr, at)), "--exact", "--format", "json",
                          "--sections", "evaluation", str(path)],
                         capture_output=True, text=True, check=True)
    rows = json.loads(out.stdout)["evaluation"]["rows"]
    assert np.max(np.abs(np.array([row[3] for row in rows]) / want - 1)) < 1e-9
    masked = np.append(w[:-1], 0.0)
    ends = spline_report.smooth(x, y, masked, lam=0.4)
    beyond = np.array([x[-1] + 0.2, x[-1] + 3])
    assert ends.se(beyond, extrapolate="cubic").tolist() == \
        ends.se(beyond, extrapolate="linear").tolist()


def test_the_picture_shades_the_band_only_with_band(tmp_path):
    # --plot with --band draws the confidence band as a layer named in the legend; without
    # --band the picture has none.
    import os
    program = os.environ["SPLINE_REPORT_PROGRAM"]
    data = pathlib.Path(__file__).resolve().parent.parent.parent / "docs" / "noisy.csv"
    with_band = tmp_path / "band.svg"
    without = tmp_path / "plain.svg"
    for picture, extra in ((with_band, ["--band", "0.9"]), (without, [])):
        subprocess.run([program, "--smooth", "gcv", "--sections", "smoothing", "--plot",
                        str(picture), *extra, str(data)], capture_output=True, check=True)
    assert "band, level 0.9" in with_band.read_text()
    assert "band, level" not in without.read_text()
    assert len(with_band.read_text()) > len(without.read_text())


def test_standard_errors_out_of_order_are_those_in_order():
    # Many x out of order are found through a table of buckets, x in order by stepping on:
    # the same segment for each x, and so the same bits (within the points and beyond).
    rng = np.random.default_rng(7)
    x = np.sort(rng.uniform(0, 100, 2000))
    fit = spline_report.smooth(x, np.sin(x / 7) + rng.normal(0, 0.2, x.size))
    at = np.concatenate([np.linspace(-3, 103, 20001), x, x[:50] + 1e-12])
    shuffled = rng.permutation(at.size)
    in_order = fit.se(np.sort(at), extrapolate="linear")
    out_of_order = fit.se(at[shuffled], extrapolate="linear")
    back = out_of_order[np.argsort(at[shuffled], kind="stable")]
    assert back.view(np.int64).tolist() == in_order.view(np.int64).tolist()
    one_by_one = [fit.se(float(v), extrapolate="linear") for v in at[shuffled][:300]]
    assert np.array(one_by_one).view(np.int64).tolist() == \
        out_of_order[:300].view(np.int64).tolist()


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.int64).tolist()


def test_many_series_answer_each_series_as_its_own_fit():
    # y of shape (3, n, 2) along axis 1: six series, with one weight a point for all.
    # Leverages and residuals come in y's shape, se and band in the curve's call shape,
    # y.shape[:1] + at.shape + y.shape[2:], each series' numbers its own fit's to the bit.
    rng = np.random.default_rng(11)
    n = 40
    x = np.sort(rng.uniform(0, 10, n))
    w = rng.uniform(0.5, 2, n)
    y = np.sin(x)[None, :, None] + rng.normal(0, 0.2, (3, n, 2))
    fit = spline_report.smooth(x, y, w, axis=1)
    at = rng.uniform(-1, 11, (4, 5))
    assert fit.leverages.shape == y.shape and fit.residuals.shape == y.shape
    assert fit.se(at, extrapolate="linear").shape == (3, 4, 5, 2)
    assert fit.se(2.5).shape == (3, 2)
    lower, upper = fit.band(at, 0.9, kind="prediction", extrapolate="linear")
    assert lower.shape == upper.shape == (3, 4, 5, 2)
    for o in range(3):
        for u in range(2):
            one = spline_report.smooth(x, y[o, :, u], w)
            assert bits(fit.leverages[o, :, u]) == bits(one.leverages)
            assert bits(fit.residuals[o, :, u]) == bits(one.residuals)
            assert bits(fit.se(at, extrapolate="linear")[o, :, :, u]) == \
                bits(one.se(at, extrapolate="linear"))
            assert bits(fit.se(2.5)[o, u]) == bits(one.se(2.5))
            low, high = one.band(at, 0.9, kind="prediction", extrapolate="linear")
            assert bits(lower[o, :, :, u]) == bits(low)
            assert bits(upper[o, :, :, u]) == bits(high)


def test_many_series_share_the_leverages_array_only_when_they_kept_the_same_points():
    rng = np.random.default_rng(12)
    n = 25
    x = np.sort(rng.uniform(0, 5, n))
    y = np.cos(x)[:, None] + rng.normal(0, 0.1, (n, 3))
    y[[4, 9], :] = np.nan  # the same rows missing in every series: they share one array
    fit = spline_report.smooth(x, y, skip_missing=True)
    kept = np.ones(n, dtype=bool)
    kept[[4, 9]] = False
    assert fit.leverages.shape == fit.residuals.shape == (n - 2, 3)
    for j in range(3):
        one = spline_report.smooth(x[kept], y[kept, j])
        assert bits(fit.leverages[:, j]) == bits(one.leverages)
        assert bits(fit.residuals[:, j]) == bits(one.residuals)
    y[0, 1] = np.nan  # series 1 leaves out a point of its own: no one array
    other = spline_report.smooth(x, y, skip_missing=True)
    for name in ("leverages", "residuals"):
        with pytest.raises(ValueError, match=name + ": skip_missing left different points"):
            getattr(other, name)
    # The standard errors are answers at the x asked, which every series gives.
    one = spline_report.smooth(x[kept][1:], y[kept, 1][1:])
    assert bits(other.se([1.0, 2.0])[:, 1]) == bits(one.se([1.0, 2.0]))


def test_standard_errors_of_many_x_are_nan_beyond_the_points_with_other_rules():
    # Blocks of many x out of order, some beyond the points: NaN there with a rule other
    # than the natural ends' lines, and the bits of one x at a time within.
    rng = np.random.default_rng(8)
    x = np.sort(rng.uniform(0, 100, 500))
    fit = spline_report.smooth(x, np.cos(x / 9) + rng.normal(0, 0.2, x.size))
    at = rng.permutation(np.concatenate([np.linspace(-3, 103, 1001), x]))
    se = fit.se(at, extrapolate="constant")
    beyond = (at < x[0]) | (at > x[-1])
    assert beyond.sum() > 0 and np.isnan(se[beyond]).all() and not np.isnan(se[~beyond]).any()
    inside = np.flatnonzero(~beyond)[:400]
    one_by_one = [fit.se(float(at[i]), extrapolate="constant") for i in inside]
    assert bits(one_by_one) == bits(se[inside])


def test_the_nan_rule_gives_nan_standard_errors_where_the_curve_is_nan():
    # As the curve's call with extrapolate="nan": NaN beyond the points and at a NaN x, and
    # within them the numbers of the default rule; for many series too.
    rng = np.random.default_rng(9)
    x = np.linspace(0, 10, 30)
    y = np.sin(x)[:, None] + rng.normal(0, 0.1, (30, 2))
    at = np.array([-1.0, 2.5, np.nan, 7.25, 10.5])
    nan_at = np.isnan(at) | (at < 0) | (at > 10)
    for fit in (spline_report.smooth(x, y[:, 0]), spline_report.smooth(x, y)):
        within = at[~nan_at]
        se = fit.se(at, extrapolate="nan")
        lower, upper = fit.band(at, 0.9, kind="prediction", extrapolate="nan")
        low, high = fit.band(within, 0.9, kind="prediction")
        for got, expected in ((se, fit.se(within)), (lower, low), (upper, high)):
            assert np.isnan(got[nan_at]).all()
            assert bits(got[~nan_at]) == bits(expected)


@pytest.mark.parametrize("path, weights", [
    (DATA / "tied_weighted.csv", ["--weights", "w"]),
    (DATA.parent / "zero_weight.csv", ["--weights", "w"]),
    (DATA / "cars.csv", []),
])
def test_the_report_gives_the_cv_score_of_its_own_leverages_and_residuals(path, weights):
    # With --smooth cv the smoothing section ends with the row cv: the leave-one-out score
    # sum(w (r / (1 - a))^2) / sum(w) over the observations of weight above 0, here summed
    # exactly (fsum) from the input section's leverage a and residual r of each as read.
    import os
    program = os.environ["SPLINE_REPORT_PROGRAM"]
    run = [program, "--exact", "--sections", "input,smoothing", *weights, str(path)]
    report = subprocess.run([*run[:1], "--smooth", "cv", *run[1:]], capture_output=True,
                            text=True, check=True).stdout
    sections = dict(block.split("\n", 1) for block in report.strip("\n").split("\n\n"))
    points = [line.split(",") for line in sections["input data"].splitlines()[1:]]
    rows = dict(line.split(",") for line in sections["smoothing"].splitlines()[1:])
    assert list(rows) == ["lambda", "df", "gcv", "rss", "merged", "cv"]
    with open(path, encoding="ascii") as lines:
        table = list(csv.DictReader(lines))
    w = [float(r["w"]) for r in table] if weights else [1.0] * len(table)
    assert len(w) == len(points)
    terms = [(wk, float(p[4]) / (1 - float(p[3]))) for wk, p in zip(w, points) if wk > 0]
    expected = math.fsum(wk * r * r for wk, r in terms) / math.fsum(wk for wk, _ in terms)
    assert float(rows["cv"]) == pytest.approx(expected, rel=1e-12)
    # Another rule's report has no such row: it is as it was.
    other = subprocess.run([*run[:1], "--smooth", "gcv", *run[1:]], capture_output=True,
                           text=True, check=True).stdout
    assert "\ncv," not in other and "\nmerged," in other
