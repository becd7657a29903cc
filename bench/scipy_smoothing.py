#!/usr/bin/python3
"""Fits scipy's smoothing spline (scipy.interpolate.make_smoothing_spline) to the points of a
file of "x,y" lines, for bench/smoothing: with the lambda given, or, without one, the lambda
scipy's generalised cross-validation chooses.

  scipy_smoothing.py FILE [--lam L] [--values] [--record OUT]

It prints the number of points and the fitted values at the first and the last x, or with
--values the fitted value at every x, one a line, with 17 significant digits. --record
appends a line to the file OUT: the seconds the fit alone took (without Python's start, the
imports and the reading) and the lambda of the fit; for GCV that is the result of the scalar
search scipy runs, caught by wrapping the search (a detail of scipy 1.10's code; "unknown"
where the module has no such function).
"""

import argparse
import sys
import time

import numpy as np
from scipy import interpolate
from scipy.interpolate import _bsplines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--lam", type=float, default=None)
    parser.add_argument("--values", action="store_true")
    parser.add_argument("--record")
    args = parser.parse_args()

    points = np.loadtxt(args.file, delimiter=",", usecols=(0, 1), ndmin=2)
    x, y = points[:, 0], points[:, 1]

    chosen = [args.lam]
    if args.record and args.lam is None and hasattr(_bsplines, "minimize_scalar"):
        search = _bsplines.minimize_scalar

        def watched(*a, **k):
            result = search(*a, **k)
            chosen[0] = result.x
            return result

        _bsplines.minimize_scalar = watched

    start = time.perf_counter()
    fit = interpolate.make_smoothing_spline(x, y, lam=args.lam)
    seconds = time.perf_counter() - start
    if args.record:
        lam = "unknown" if chosen[0] is None else repr(chosen[0])
        with open(args.record, "a", encoding="ascii") as record:
            record.write(f"{seconds:.6f} {lam}\n")

    out = sys.stdout
    if args.values:
        out.write("".join(f"{v:.17g}\n" for v in fit(x)))
    else:
        ends = fit(x[[0, -1]])
        out.write(f"points {len(x)}\nfirst {ends[0]:.17g}\nlast {ends[1]:.17g}\n")


if __name__ == "__main__":
    main()
