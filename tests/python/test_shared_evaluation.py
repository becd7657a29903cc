"""A curve of many series over one x answers each x with the bits of each series' own
one-dimensional curve, in scipy's shape y.shape[:axis] + x.shape + y.shape[axis + 1:],
whatever the rule beyond the points, the derivative and the number of threads; series that
do not share x (skip_missing) answer alike."""

import numpy as np
import pytest

import spline_report

# (y's shape, axis): the points along the first, a middle and the last axis.
LAYOUTS = [((30, 4), 0), ((3, 30), 1), ((2, 30, 3), 1), ((2, 3, 30), -1), ((30, 2, 5), 0)]
# The rules beyond the points, with the kinds of curve each is for.
RULES = [None, True, "linear", "constant", "nan"]
KINDS = [{"ends": "natural"}, {"ends": "not-a-knot"}, {"method": "pchip"}, {"method": "akima"}]


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def data(seed, shape, axis):
    rng = np.random.default_rng(seed)
    n = shape[axis]
    x = np.cumsum(rng.uniform(0.1, 2.0, n))
    y = rng.normal(0.0, 1.0, shape)
    return x, y


def expected(x, y, axis, xs, nu, kind, rule, skip=False):
    """Each series' own curve at xs, put where scipy puts it."""
    moved = np.moveaxis(y, axis, -1)
    shape = moved.shape[:-1]
    answers = np.empty(shape + np.shape(xs))
    for index in np.ndindex(shape):
        keep = ~np.isnan(moved[index]) if skip else slice(None)
        single = spline_report.Curve(x[keep], moved[index][keep], extrapolate=rule, **kind)
        answers[index] = single(xs, nu)
    at = axis % y.ndim
    count = np.ndim(xs)
    return np.moveaxis(answers, list(range(len(shape), len(shape) + count)),
                       list(range(at, at + count)))


def queries(x, rule, seed):
    """Random x within the points, every knot's x exactly, a NaN, and, for a rule that
    answers there, x beyond both ends; as a 2-d array, so that x's shape is kept too."""
    rng = np.random.default_rng(seed)
    inside = rng.uniform(x[0], x[-1], 17)
    at = [*inside, *x, np.nan]
    if rule is not None:
        at += [x[0] - 3.0, x[-1] + 2.5, x[0] - 1e-9, x[-1] + 1e-9]
    at = np.array(at)
    return at[: 2 * (len(at) // 2)].reshape(2, -1)


@pytest.mark.parametrize("shape, axis", LAYOUTS)
@pytest.mark.parametrize("rule", RULES)
@pytest.mark.parametrize("kind", KINDS)
def test_every_series_answers_with_the_bits_of_its_own_curve(shape, axis, rule, kind):
    x, y = data(len(shape) * 7 + axis, shape, axis)
    curve = spline_report.Curve(x, y, axis=axis, extrapolate=rule, **kind)
    xs = queries(x, rule, 3)
    for nu in (0, 1, 2, 3) if rule in (None, "nan") else (0, 1, 2):
        got = curve(xs, nu)
        want = expected(x, y, axis, xs, nu, kind, rule)
        assert got.shape == want.shape
        assert np.array_equal(bits(got), bits(want)), (nu, rule)


def test_a_periodic_rule_answers_beyond_the_points_as_each_series_does():
    rng = np.random.default_rng(5)
    x = np.cumsum(rng.uniform(0.5, 1.5, 12))
    y = rng.normal(size=(12, 6))
    y[-1] = y[0]
    curve = spline_report.Curve(x, y, ends="periodic", extrapolate="periodic")
    xs = np.array([x[0] - 7.3, x[0], x[3], x[-1], x[-1] + 0.1, x[-1] + 25.0, 0.5 * (x[2] + x[3])])
    for nu in (0, 1, 2):
        want = expected(x, y, 0, xs, nu, {"ends": "periodic"}, "periodic")
        assert np.array_equal(bits(curve(xs, nu)), bits(want))


@pytest.mark.parametrize("threads", [1, 2, 5, 0, None])
def test_the_answers_of_many_series_do_not_depend_on_the_threads(threads):
    # Enough series and x that the work is split into parts (and into blocks within them).
    x, y = data(11, (40, 700), 0)
    curve = spline_report.Curve(x, y, extrapolate="linear", threads=1)
    xs = np.concatenate([np.linspace(x[0] - 1.0, x[-1] + 1.0, 150), x])
    want = expected(x, y, 0, xs, 1, {}, "linear")
    assert np.array_equal(bits(curve(xs, 1, threads=threads)), bits(want))


def test_a_middle_axis_of_many_series_on_threads_answers_as_each_series():
    x, y = data(13, (20, 40, 30), 1)
    curve = spline_report.Curve(x, y, axis=1, ends="natural")
    xs = np.linspace(x[0], x[-1], 64)
    want = expected(x, y, 1, xs, 0, {"ends": "natural"}, None)
    got = curve(xs, threads=4)
    assert got.shape == (20, 64, 30) and got.flags.c_contiguous
    assert np.array_equal(bits(got), bits(want))


def test_series_with_points_of_their_own_answer_as_each_series():
    x, y = data(17, (25, 3), 0)
    y[4, 1] = np.nan
    y[10, 2] = np.nan
    curve = spline_report.Curve(x, y, skip_missing=True, extrapolate="nan")
    xs = queries(x, "nan", 9)
    for nu in (0, 1, 2):
        want = expected(x, y, 0, xs, nu, {}, "nan", skip=True)
        assert np.array_equal(bits(curve(xs, nu)), bits(want))


def test_a_refused_x_is_refused_in_the_words_of_one_series():
    x, y = data(19, (20, 4), 0)
    curve = spline_report.Curve(x, y)
    single = spline_report.Curve(x, y[:, 0])
    at = np.array([x[1], x[-1] + 1.0])
    with pytest.raises(ValueError) as one:
        single(at)
    with pytest.raises(ValueError) as many:
        curve(at)
    assert str(many.value) == str(one.value)
    assert "x[1]" in str(many.value)
