"""Curves and smoothing fits travel by recipe: pickle, copy.copy and copy.deepcopy make them
again from their points and rules, with the same bits, in this process and in another."""

import copy
import functools
import multiprocessing
import operator
import pickle

import numpy as np
import pytest

import spline_report
from conftest import random_points

X, Y = (np.array(v) for v in random_points(41, 30))
WIDE = np.stack([Y, -2.0 * Y, np.cos(X)], axis=1)
TIED_X = np.array([0.0, 1.0, 1.0, 2.0, 3.5, 3.5, 5.0])
TIED_Y = np.array([1.0, 2.0, 4.0, -1.0, 0.5, 1.5, 2.0])
MISSING = WIDE.copy()
MISSING[[3, 8], 1] = np.nan


def curves():
    yield "natural", spline_report.Curve(X, Y, ends="natural")
    yield "clamped", spline_report.Curve(X, Y, ends=("clamped", 0.25, -3.0), extrapolate="linear")
    yield "periodic", spline_report.Curve(X, np.append(Y[:-1], Y[0]), ends="periodic")
    yield "pchip", spline_report.Curve(X, Y, method="pchip", extrapolate=True)
    yield "hermite", spline_report.Curve(X, Y, method="hermite", dydx=np.sin(X))
    yield "ties", spline_report.Curve(TIED_X, TIED_Y, ties="mean", ends="not-a-knot")
    yield "nan rule", spline_report.Curve(X, Y, extrapolate="nan")
    yield "many", spline_report.Curve(X, WIDE.T, axis=1, ends="natural", threads=2)
    yield "many hermite", spline_report.Curve(X, WIDE, method="hermite", dydx=np.cos(WIDE))
    yield "skip missing", spline_report.Curve(X, MISSING, skip_missing=True)
    yield "gcv", spline_report.smooth(X, Y)
    yield "df", spline_report.smooth(X, Y, df=7.5, extrapolate="linear")
    yield "weights", spline_report.smooth(X, Y, np.linspace(0.5, 2.0, len(X)), lam=0.25)
    yield "smooth ties", spline_report.smooth(TIED_X, TIED_Y, lam=0.1)
    yield "smooth many", spline_report.smooth(X, WIDE.T, axis=-1, threads=3)


CURVES = list(curves())


def answers(name, curve):
    """Everything the curve answers, as bytes: its coefficients where it has one array of
    them, values and derivatives within its points (and beyond them by its rule), areas."""
    lo, hi = (TIED_X[0], TIED_X[-1]) if "ties" in name else (X[0], X[-1])
    wider = 1.0 if curve.extrapolate else 0.0
    at = np.linspace(lo - wider, hi + wider, 97)
    found = [repr(curve), type(curve).__name__, curve.shape, curve.method, curve.ends,
             curve.extrapolate, np.asarray(curve.integrate(lo, hi)).tobytes()]
    found += [curve(at, nu=nu).tobytes() for nu in range(3)]
    if name != "skip missing":  # its series have points of their own: no one array of them
        found += [curve.c.tobytes(), curve.x.tobytes(), np.asarray(curve.y).tobytes()]
    if isinstance(curve, spline_report.SmoothCurve):
        found += [np.asarray(v).tobytes() for v in (curve.lam, curve.df, curve.gcv, curve.rss)]
    return found


@pytest.mark.parametrize("name,curve", CURVES, ids=[name for name, _ in CURVES])
@pytest.mark.parametrize("how", ["pickle", "copy", "deepcopy"])
def test_a_copy_is_the_same_curve(name, curve, how):
    again = {"pickle": lambda c: pickle.loads(pickle.dumps(c, protocol=pickle.HIGHEST_PROTOCOL)),
             "copy": copy.copy, "deepcopy": copy.deepcopy}[how](curve)
    assert again is not curve
    assert answers(name, again) == answers(name, curve)


def test_the_recipe_is_a_copy_of_the_points():
    x = X.copy()
    y = WIDE.copy()
    curve = spline_report.Curve(x, y, skip_missing=True)
    expected = answers("skip missing", curve)
    x[:] = 0.0  # the caller's arrays change after the curve was made
    y[:] = 0.0
    assert answers("skip missing", pickle.loads(pickle.dumps(curve))) == expected


def test_curves_travel_to_and_from_spawned_processes():
    at = np.linspace(X[0], X[-1], 50)
    sent = [curve for name, curve in CURVES if "ties" not in name]
    context = multiprocessing.get_context("spawn")
    with context.Pool(2) as pool:
        # Curves sent to a fresh interpreter answer there with this process's bits...
        values = pool.map_async(operator.methodcaller("__call__", at[5:40]), sent).get(timeout=120)
        # ... and curves built there come back with the bits of curves built here.
        built = pool.map_async(functools.partial(spline_report.Curve, X, ends="natural"),
                               [Y, WIDE]).get(timeout=120)
    for curve, got in zip(sent, values):
        assert got.tobytes() == curve(at[5:40]).tobytes()
    assert answers("", built[0]) == answers("", spline_report.Curve(X, Y, ends="natural"))
    assert answers("", built[1]) == answers("", spline_report.Curve(X, WIDE, ends="natural"))
