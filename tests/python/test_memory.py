"""Building and dropping curves keeps no memory and no references: the process's resident
size after a million curves is that after the first few thousand, and the arrays handed in
have the reference counts they had."""

import gc
import sys
import tracemalloc

import numpy as np

import spline_report


def resident_bytes():
    with open("/proc/self/statm", encoding="ascii") as statm:
        pages = int(statm.read().split()[1])
    return pages * 4096


def churn(count, x, y, at):
    for _ in range(count):
        curve = spline_report.Curve(x, y, ends="natural")
        curve(at)
        curve.c  # noqa: B018 - made and dropped with the curve
        del curve


def test_a_million_curves_leak_nothing():
    x = np.array([0.0, 1.0, 2.5, 3.0, 4.5])
    y = np.array([1.0, -1.0, 2.0, 0.5, 3.0])
    at = np.array([0.5, 2.0, 4.0])
    counts = (sys.getrefcount(x), sys.getrefcount(y), sys.getrefcount(at))
    churn(20_000, x, y, at)  # the allocators' pools reach their size
    gc.collect()
    before = resident_bytes()
    churn(1_000_000, x, y, at)
    gc.collect()
    grown = resident_bytes() - before
    # A leak of even one byte a curve would be 1 MB; what is allowed is the noise of the
    # allocators' pools, far below.
    assert grown < 512 * 1024, grown
    assert (sys.getrefcount(x), sys.getrefcount(y), sys.getrefcount(at)) == counts


def test_python_objects_are_released():
    x = [0.0, 1.0, 2.5, 3.0, 4.5]
    y = [1.0, -1.0, 2.0, 0.5, 3.0]
    tracemalloc.start()
    try:
        for _ in range(2000):
            spline_report.Curve(x, y).x  # noqa: B018 - a view, dropped with its curve
        gc.collect()
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(100_000):
            curve = spline_report.Curve(x, y)
            view = curve.c
            del curve
            del view
        gc.collect()
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    assert after - before < 64 * 1024, after - before


def test_batches_and_their_pickles_leak_nothing():
    import pickle

    x = np.array([0.0, 1.0, 2.5, 3.0, 4.5])
    y = np.array([[1.0, -1.0, 2.0], [0.5, 3.0, 1.0], [2.0, 0.0, -1.0], [1.0, 1.0, 1.0],
                  [0.0, 2.0, 0.5]])
    at = np.array([0.5, 2.0, 4.0])
    counts = (sys.getrefcount(x), sys.getrefcount(y), sys.getrefcount(at))

    def churn(count):
        for _ in range(count):
            curve = spline_report.Curve(x, y, ends="natural", skip_missing=True)
            again = pickle.loads(pickle.dumps(curve))
            again(at)
            fit = pickle.loads(pickle.dumps(spline_report.smooth(x, y, lam=0.5)))
            fit(at)
            del curve, again, fit

    churn(5_000)
    gc.collect()
    before = resident_bytes()
    churn(50_000)
    gc.collect()
    grown = resident_bytes() - before
    assert grown < 512 * 1024, grown  # a leak of 10 bytes a round would be 0.5 MB
    assert (sys.getrefcount(x), sys.getrefcount(y), sys.getrefcount(at)) == counts
