"""Calls from many Python threads on one curve give the bits of one thread, and threads= gives
the bits of one thread too."""

import threading

import numpy as np
import pytest

import spline_report
from conftest import random_points

THREADS = 8


def run_on_threads(work):
    """work(i) on THREADS threads started together; their results in order."""
    results = [None] * THREADS
    errors = []
    start = threading.Barrier(THREADS)

    def body(i):
        try:
            start.wait()
            results[i] = work(i)
        except Exception as error:  # noqa: BLE001 - reported below, on the main thread
            errors.append(error)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, errors
    return results


def test_one_curve_from_eight_threads():
    x, y = random_points(31, 2000)
    curve = spline_report.Curve(x, y, ends="not-a-knot")
    at = np.random.default_rng(3).uniform(x[0], x[-1], 200_000)
    alone = [curve(at, nu=nu).tobytes() for nu in range(4)]
    area = curve.integrate(x[3], x[-4])
    coefficients = curve.c.tobytes()

    def work(i):
        nu = i % 4
        return (nu, curve(at, nu=nu).tobytes(), curve.integrate(x[3], x[-4]),
                curve.c.tobytes(), curve.solve(0.0).tobytes())

    roots = curve.solve(0.0).tobytes()
    for nu, values, got_area, got_c, got_roots in run_on_threads(work):
        assert values == alone[nu]
        assert (got_area, got_c, got_roots) == (area, coefficients, roots)


def test_curves_built_on_eight_threads():
    x, y = random_points(32, 50_000)
    expected = spline_report.Curve(x, y, ends="natural").c.tobytes()
    xs, ys = np.array(x), np.array(y)
    for c in run_on_threads(lambda i: spline_report.Curve(xs, ys, ends="natural").c.tobytes()):
        assert c == expected


@pytest.mark.parametrize("threads", [2, 3, 8, 0])
def test_threads_argument(threads):
    x, y = random_points(33, 500)
    curve = spline_report.Curve(x, y, ends="natural", extrapolate="linear")
    at = np.random.default_rng(4).uniform(x[0] - 5, x[-1] + 5, 300_001)
    for nu in range(3):
        assert curve(at, nu=nu, threads=threads).tobytes() == curve(at, nu=nu, threads=1).tobytes()
    inside = np.clip(at, x[0], x[-1])
    assert (curve(inside, nu=3, extrapolate="refuse", threads=threads).tobytes()
            == curve(inside, nu=3, extrapolate="refuse", threads=1).tobytes())
    # A refused x far into the array is named by its index in the whole array.
    at[250_000] = np.inf
    with pytest.raises(ValueError, match=r"x\[250000\] = inf"):
        curve(at, threads=threads)


# Every kind of ends, at more points than the library solves on one thread (32768).
LARGE_ENDS = ["straight-last", "natural", "not-a-knot", ("clamped", 0.5, -0.25), "periodic"]


@pytest.mark.parametrize("ends", LARGE_ENDS, ids=str)
def test_one_large_curve_on_every_processor(ends):
    """threads=None builds and evaluates one large curve on every processor, with the bits
    and the refusals of one thread."""
    x, y = random_points(34, 100_003)
    y[-1] = y[0]
    alone = spline_report.Curve(x, y, ends=ends, threads=1)
    at = np.random.default_rng(5).uniform(x[0], x[-1], 200_001)
    expected = alone(at, threads=1).tobytes()
    for threads in (None, 0, 3):
        curve = spline_report.Curve(x, y, ends=ends, threads=threads)
        assert curve.c.tobytes() == alone.c.tobytes()
        assert curve(at, threads=threads).tobytes() == expected
        assert alone(at, threads=threads).tobytes() == expected
    # The point checks run on the threads too, and name the first refused point alike.
    y[70_001] = np.nan
    y[90_000] = np.inf
    with pytest.raises(ValueError) as one:
        spline_report.Curve(x, y, ends=ends, threads=1)
    assert "point 70001" in str(one.value)
    with pytest.raises(ValueError) as every:
        spline_report.Curve(x, y, ends=ends)
    assert str(every.value) == str(one.value)
