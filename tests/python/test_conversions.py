"""What the curve takes: any array-like of real numbers, converted to float64, and the shape
of what it gives back; non-finite numbers, complex numbers and wrong shapes refused."""

import numpy as np
import pytest

import spline_report
from conftest import bits

X = [0.0, 1.0, 3.0, 4.0, 5.0, 7.0]
Y = [1.0, 3.0, -2.0, 0.0, 4.0, 2.0]


def reference():
    return spline_report.Curve(np.array(X), np.array(Y), ends="natural")


# The same points in other types: every one gives the float64 curve's coefficients.
POINT_TYPES = [
    ("lists", lambda v: list(v)),
    ("tuples", lambda v: tuple(v)),
    ("integers", lambda v: np.array(v, dtype=np.int64)),
    ("int32", lambda v: np.array(v, dtype=np.int32)),
    ("float32", lambda v: np.array(v, dtype=np.float32)),
    ("strided", lambda v: np.repeat(np.array(v), 2)[::2]),
    ("reversed twice", lambda v: np.array(v[::-1])[::-1]),
    ("fortran column", lambda v: np.asfortranarray(np.array(v).reshape(-1, 1))[:, 0]),
]


@pytest.mark.parametrize("name,make", POINT_TYPES)
def test_points_of_any_real_type(name, make):
    expected = reference()
    # Every value here is exact in float32 and in integers, so the curve is the same one.
    curve = spline_report.Curve(make(X), make(Y), ends="natural")
    assert curve.c.tobytes() == expected.c.tobytes(), name
    assert curve.x.tolist() == X and curve.y.tolist() == Y


def test_float32_is_widened_not_rounded():
    x = np.array([0.0, 0.1, 0.2, 0.3, 0.4], dtype=np.float32)
    curve = spline_report.Curve(x, x, ends="natural")
    assert curve.x.tolist() == [float(v) for v in x]  # float32's values, not 0.1 and 0.2
    assert curve.x[1] != 0.1


QUERY_TYPES = [
    ("list", [0.5, 1.0, 6.0], (3,)),
    ("integers", np.array([1, 2, 4], dtype=np.int16), (3,)),
    ("float32", np.array([0.5, 2.5], dtype=np.float32), (2,)),
    ("matrix", np.array([[0.5, 1.0, 1.5], [2.0, 6.5, 7.0]]), (2, 3)),
    ("strided", np.linspace(0.0, 7.0, 15)[::3], (5,)),
    ("transposed", np.linspace(0.0, 7.0, 12).reshape(3, 4).T, (4, 3)),
    ("empty", np.array([]), (0,)),
    ("empty matrix", np.zeros((0, 4)), (0, 4)),
    ("0-d", np.array(2.25), ()),
]


@pytest.mark.parametrize("name,query,shape", QUERY_TYPES)
def test_queries_keep_their_shape(name, query, shape):
    curve = reference()
    for nu in range(4):
        got = curve(query, nu=nu)
        assert isinstance(got, np.ndarray) and got.dtype == np.float64, name
        assert got.shape == shape, name
        flat = np.asarray(query, dtype=np.float64).ravel()
        assert [bits(v) for v in got.ravel()] == [bits(curve(float(t), nu=nu)) for t in flat]


def test_a_scalar_gives_a_float():
    curve = reference()
    for scalar in [3, 3.0, np.float64(3.0), np.float32(3.0), np.int64(3)]:
        got = curve(scalar)
        assert type(got) is float
        assert got == -2.0  # the point's own y, exactly
    assert curve(1.75, nu=1) == curve(np.array([1.75]), nu=1)[0]


def test_reading_does_not_copy_or_change_the_query():
    curve = reference()
    query = np.linspace(0.0, 7.0, 50)
    kept = query.copy()
    curve(query)
    assert query.tobytes() == kept.tobytes() and query.flags.writeable


def test_arrays_of_the_curve_are_read_only_views():
    curve = reference()
    for array in [curve.x, curve.y, curve.c]:
        assert not array.flags.writeable
        with pytest.raises(ValueError):
            array[0] = 1.0
    assert curve.c.shape == (4, len(X) - 1)
    # scipy's PPoly order: the cubic's coefficient first, the constant (each left point's y)
    # last.
    assert curve.c[3].tolist() == Y[:-1]
    x = curve.x
    del curve
    assert x.tolist() == X  # the view keeps the curve alive


NOT_FINITE = [np.nan, np.inf, -np.inf]


@pytest.mark.parametrize("bad", NOT_FINITE)
def test_non_finite_numbers_are_refused(bad):
    curve = reference()
    with pytest.raises(ValueError, match="point 2: x is not a finite number"):
        spline_report.Curve([0.0, 1.0, bad, 3.0, 4.0], Y[:5])
    with pytest.raises(ValueError, match="point 3: y is not a finite number"):
        spline_report.Curve(X, [0.0, 1.0, 2.0, bad, 4.0, 5.0])
    with pytest.raises(ValueError, match="is outside the points' range"):
        curve(bad)
    with pytest.raises(ValueError, match=r"x\[1\] = "):
        curve([1.0, bad, 2.0])


def test_complex_and_misshapen_input_is_refused():
    with pytest.raises(TypeError, match="not complex"):
        spline_report.Curve(np.array(X, dtype=complex), Y)
    with pytest.raises(TypeError, match="not complex"):
        reference()(np.array([1.0 + 1.0j]))
    with pytest.raises(ValueError, match="one-dimensional"):
        spline_report.Curve(np.array(X).reshape(2, 3), np.array(Y).reshape(2, 3))
    with pytest.raises(ValueError, match="6 x values but 5 y values"):
        spline_report.Curve(X, Y[:5])
    with pytest.raises((TypeError, ValueError)):
        spline_report.Curve(["a", "b", "c", "d"], [1, 2, 3, 4])
    with pytest.raises(TypeError, match="real numbers"):
        reference()(["a"])


def traced_peak(call):
    """The most memory numpy and Python held above the start while call ran, in bytes:
    numpy reports its arrays' data to tracemalloc; the library's own memory is not counted."""
    import tracemalloc

    tracemalloc.start()
    try:
        start = tracemalloc.get_traced_memory()[0]
        tracemalloc.reset_peak()
        result = call()
        peak = tracemalloc.get_traced_memory()[1] - start
    finally:
        tracemalloc.stop()
    del result
    return peak


def test_contiguous_float64_is_read_where_it_lies():
    count = 1_000_000
    size = 8 * count
    x = np.linspace(0.0, 7.0, count)
    narrow = x.astype(np.float32)
    strided = np.repeat(x, 2)[::2]
    curve = reference()
    # The result is the one new array; a float64 copy of the x would double it.
    assert traced_peak(lambda: curve(x)) < 1.5 * size
    assert traced_peak(lambda: curve(narrow)) >= 2 * size
    assert traced_peak(lambda: curve(strided)) >= 2 * size
    xs = np.linspace(0.0, 1.0, count)
    ys = np.sin(xs)
    ys_narrow = ys.astype(np.float32)
    assert traced_peak(lambda: spline_report.Curve(xs, ys)) < 0.1 * size
    assert traced_peak(lambda: spline_report.Curve(xs, ys_narrow)) >= size  # y widened
