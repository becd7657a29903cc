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
    if np.isnan(bad):
        return  # a NaN x is answered with NaN: test_nan_x_gives_nan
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


# What counts as one x, and gives a float: Python's float and int (bool among them, as 0 and
# 1, as numpy and scipy take it) and numpy's real scalars.
SCALARS = [
    ("int", 3, 3.0),
    ("float", 3.0, 3.0),
    ("bool", True, 1.0),
    ("numpy bool", np.bool_(True), 1.0),
    ("uint8", np.uint8(3), 3.0),
    ("float16", np.float16(3.0), 3.0),
    ("float32", np.float32(3.0), 3.0),
]


@pytest.mark.parametrize("name,scalar,same", SCALARS)
def test_scalars_give_a_float_of_the_same_x(name, scalar, same):
    curve = reference()
    got = curve(scalar, nu=1)
    assert type(got) is float, name
    assert bits(got) == bits(curve(same, nu=1)), name


# Whatever numpy.asarray makes an array of is one: its values are an array of its shape,
# each the value at that x, never the value at the first x alone.
ARRAY_LIKES = [
    ("list of one", [3.0]),
    ("nested list", [[0.5, 1.0], [2.0, 6.5]]),
    ("tuple", (0.5, 6.5)),
    ("memoryview", memoryview(np.array([0.5, 6.5]))),
    ("objects", np.array([0.5, 6, np.float32(2.5)], dtype=object)),
    ("booleans", np.array([True, False])),
]


def check_array_like(curve, query):
    expected = np.asarray(query).astype(np.float64)
    got = curve(query)
    assert isinstance(got, np.ndarray) and got.shape == expected.shape
    assert [bits(v) for v in got.ravel()] == [bits(curve(float(t))) for t in expected.ravel()]


@pytest.mark.parametrize("name,query", ARRAY_LIKES)
def test_array_likes_give_an_array(name, query):
    check_array_like(reference(), query)


def test_pandas_series_and_index_give_an_array():
    pd = pytest.importorskip("pandas")
    curve = reference()
    frame = pd.DataFrame({"x": [0.5, 1.0, 6.5]})
    for query in [frame.x, pd.Index([0.5, 1.0, 6.5]), frame.x.astype(np.float32),
                  pd.Series([1, 2, 4]), pd.Series([2.5])]:
        check_array_like(curve, query)
    frame["fit"] = curve(frame.x)
    assert frame.fit.tolist() == [curve(0.5), curve(1.0), curve(6.5)]
    assert len(set(frame.fit)) == 3
    # The nullable dtypes hand numpy Python objects: read one by one, pd.NA refused.
    check_array_like(curve, pd.array([0.5, 2.0], dtype="Float64"))
    with pytest.raises(ValueError, match=r"x\[1\] is missing \(NAType\)"):
        curve(pd.array([0.5, None], dtype="Float64"))


def test_objects_of_other_number_types_are_read_one_by_one():
    from decimal import Decimal
    from fractions import Fraction

    curve = reference()
    query = np.array([Fraction(1, 2), Decimal("2.5"), 2**70 // 2**68], dtype=object)
    assert curve(query).tolist() == [curve(0.5), curve(2.5), curve(4.0)]
    with pytest.raises(OverflowError, match=r"x\[1\]: an int too large for a double"):
        curve(np.array([1.0, 10**400], dtype=object))
    # None is a missing value: refused by its index, wherever it is.
    with pytest.raises(ValueError, match=r"x\[2\] is missing \(NoneType\)"):
        curve([1.0, 2.0, None])
    with pytest.raises(ValueError, match=r"x\[2\] is missing \(NoneType\)"):
        spline_report.Curve([0.0, 1.0, None, 3.0], [0.0, 1.0, 2.0, 3.0])


def not_a_curve(*args, **keywords):
    return spline_report.Curve(*args, **keywords)


# Text is never a number, nor a complex number a real one, whatever holds it: numpy would
# read '1.5' as 1.5 and cut 1+1j to 1, with a warning at most.
NOT_REAL = [
    ("str", lambda c: c("1.5"), "x must be a real number, not str"),
    ("bytes", lambda c: c(b"1.5"), "x must be a real number, not bytes"),
    ("bytearray", lambda c: c(bytearray(b"\x01\x02")), "not bytearray"),
    ("numpy str", lambda c: c(np.str_("1.5")), "not numpy.str_"),
    ("list of str", lambda c: c(["1.5", "2"]), "x must be real numbers, not strings"),
    ("array of bytes", lambda c: c(np.array([b"1.5"])), "not strings of dtype |S3"),
    ("objects of str", lambda c: c(np.array(["1.5"], dtype=object)),
     r"x\[0\] must be a real number, not str"),
    ("x of str", lambda c: not_a_curve([str(v) for v in X], Y), "x must be real numbers"),
    ("y of str", lambda c: not_a_curve(X, np.array(Y).astype(str)), "y must be real numbers"),
    ("x of bytes", lambda c: not_a_curve(b"\x00\x01\x02\x03\x04\x05", Y), "not bytes"),
    ("dydx of str", lambda c: not_a_curve(X, Y, method="hermite", dydx=["1"] * 6), "dydx"),
    ("w of str", lambda c: spline_report.smooth(X, Y, ["1"] * 6), "w must be real numbers"),
    ("slope of str", lambda c: not_a_curve(X, Y, ends=("clamped", "1", 0.0)),
     "ends: s0 must be a real number, not str"),
    ("numpy complex", lambda c: c(np.complex128(1.0)), "not numpy.complex128"),
    ("complex", lambda c: c(1.0 + 0j), "x must be a real number, not complex"),
    ("0-d complex", lambda c: c(np.array(1.0 + 0j)), "not complex"),
    ("objects of complex", lambda c: c(np.array([1.0, 1j], dtype=object)),
     r"x\[1\] must be a real number, not complex"),
    ("complex slope", lambda c: not_a_curve(X, Y, ends=("clamped", 0.0, 1j)), "ends: sn"),
    ("complex level", lambda c: c.solve(np.complex64(1.0)), "y must be a real number"),
    ("durations", lambda c: c(np.array([1], dtype="timedelta64[s]")), "timedelta64"),
]


@pytest.mark.parametrize("name,call,message", NOT_REAL)
def test_text_and_complex_numbers_are_refused(name, call, message):
    import warnings

    curve = reference()
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # refused, not cut with a ComplexWarning
        with pytest.raises(TypeError, match=message):
            call(curve)
