#!/usr/bin/env python3
"""The program's smoothing spline against scipy's make_smoothing_spline.

    scipy_smoothing.py PROGRAM

scipy.interpolate.make_smoothing_spline(x, y, lam=L) minimises the same functional as
--smooth lambda=L, sum (y[i] - g(x[i]))^2 + L * integral of g''^2, in another basis (natural
B-splines) with another banded solve, so the two agree within rounding, not to the bit. On
noisy data sets of 20 to 200 points with every weight 1 (the program's --smooth weighs every
point alike), for each set and several L this runs

    PROGRAM --smooth lambda=L --exact --sections evaluation --at X1,...,XN FILE

and compares the values at the x with make_smoothing_spline(x, y, lam=L)(x): the largest
difference must be within TOLERANCE of the largest |y|.

Without lam, scipy chooses L by minimising the GCV score over (0, n) with a bounded scalar
search; its choice is caught where make_smoothing_spline takes it from
_compute_optimal_gcv_parameter. The program's --smooth gcv must score no worse than the
program's own score at scipy's L (--smooth lambda=<scipy's L>), within GCV_TOLERANCE
relative: the same score function at both lambdas, so this checks the search, not the score.
scipy searches only lambda < n, whatever the units of x: for offset_40 (x in the hundreds)
its choice is that bound, and the program's lambda scores far better.

SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM is run under (a cross build's
emulator). Exit status 0 when every check passes, 1 otherwise.
"""

import math
import os
import random
import shutil
import sys
import tempfile

import numpy as np
import scipy.interpolate._bsplines as bsplines
from scipy.interpolate import make_smoothing_spline

from program import program_command, run

# scipy's fit loses accuracy as lambda grows past the data's own scale, the condition number
# of its system growing with it; the program's refined fit does not: against a 60-digit
# solution (tests/peer/smoothing_exact.py's), at offset_40 and lambda = 1e6 the program's
# values are 5.1e-17 of max |y| off and scipy's 3.8e-11 (at 1e7, 5.5e-17 and 1.7e-10; at
# sine_20 and lambda = 1e3, 2.5e-17 and 5.0e-11). The lambdas of each set stop where the
# two agree within 1e-10, a tenth of this.
TOLERANCE = 1e-9
GCV_TOLERANCE = 1e-9


def data_sets():
    """(name, x, y, lambdas): noisy samples of smooth functions, even and uneven x."""
    sets = []
    rng = random.Random(20240611)

    x = sorted(rng.uniform(0, 10) for _ in range(20))
    y = [math.sin(v) + rng.gauss(0, 0.1) for v in x]
    sets.append(("sine_20", x, y, [1e-4, 1e-2, 0.3, 10.0, 1e3]))

    x = [0.0]
    for _ in range(59):
        x.append(x[-1] + 10 ** rng.uniform(-2, 0))
    y = [0.5 * v * v - 3 * v + math.cos(3 * v) + rng.gauss(0, 0.2) for v in x]
    sets.append(("uneven_60", x, y, [1e-5, 1e-3, 0.05, 1.0, 10.0]))

    # scipy's own example: x^3 + x^2 sin 4x on [-2, 2] with noise of deviation 1.5, at 200
    # random x. The narrowest of their gaps is 3.7e-5 of a largest 0.2, and the system the
    # program solves, R + lambda Q'Q, has a condition number of 8.6e9 at lambda = 0.05: its
    # fitted values before refinement were then 1.5e-9 of max |y| from the exact ones, and
    # are 5.6e-17 refined (scipy's 5.9e-11), so here lambda stays at most 1e-3, where both
    # are within 1e-10.
    x = sorted(rng.uniform(-2, 2) for _ in range(200))
    y = [v ** 3 + v * v * math.sin(4 * v) + rng.gauss(0, 1.5) for v in x]
    sets.append(("cubic_sine_200", x, y, [1e-6, 1e-4, 1e-3]))

    # The same function at 200 x jittered about an even grid (gaps from 0.01 to 0.03).
    x = [-2 + 4 * (i + rng.uniform(-0.25, 0.25)) / 199 for i in range(200)]
    y = [v ** 3 + v * v * math.sin(4 * v) + rng.gauss(0, 1.5) for v in x]
    sets.append(("cubic_sine_even_200", x, y, [1e-6, 1e-4, 1e-2, 0.5, 10.0]))

    # x in the thousands, y around 1000: lambda scales with the width cubed.
    x = sorted(1000 + rng.uniform(0, 500) for _ in range(40))
    y = [1000 + 20 * math.sin((v - 1000) / 60) + rng.gauss(0, 2) for v in x]
    sets.append(("offset_40", x, y, [10.0, 1e3, 1e5, 1e6]))
    return sets


def write_points(path, x, y):
    with open(path, "w", encoding="ascii") as f:
        for xi, yi in zip(x, y):
            f.write(f"{xi!r},{yi!r}\n")


def evaluated(command, lam, x, path):
    """The program's values at the x for lambda."""
    lines = run(command, ["--smooth", f"lambda={lam!r}", "--exact", "--sections", "evaluation",
                          "--at", ",".join(repr(v) for v in x), path])
    if lines[:2] != ["evaluation", "No,x,y"] or len(lines) < 2 + len(x):
        raise RuntimeError(f"{path}: not an evaluation section: {lines[:3]}")
    values = []
    for i, line in enumerate(lines[2:2 + len(x)]):
        number, at, value = line.split(",")
        if int(number) != i or float(at) != x[i]:
            raise RuntimeError(f"{path}: row {i} is '{line}'")
        values.append(float(value))
    return values


def smoothing_section(command, rule, path):
    """The program's smoothing section for --smooth rule, as a dict of floats."""
    lines = run(command, ["--smooth", rule, "--exact", "--sections", "smoothing", path])
    if lines[:2] != ["smoothing", "quantity,value"]:
        raise RuntimeError(f"{path}: not a smoothing section: {lines[:3]}")
    quantities = {}
    for line in lines[2:]:
        if not line:
            break
        name, value = line.split(",")
        quantities[name] = float(value)
    return quantities


def scipy_gcv_lambda(x, y):
    """The lambda make_smoothing_spline chooses by GCV."""
    chosen = []
    original = bsplines._compute_optimal_gcv_parameter

    def catching(*args):
        chosen.append(original(*args))
        return chosen[-1]

    bsplines._compute_optimal_gcv_parameter = catching
    try:
        make_smoothing_spline(np.array(x), np.array(y))
    finally:
        bsplines._compute_optimal_gcv_parameter = original
    if len(chosen) != 1:
        raise RuntimeError("make_smoothing_spline did not choose lambda by GCV once")
    return float(chosen[0])


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: scipy_smoothing.py PROGRAM\n")
        return 2
    command = program_command(argv[1])
    work = tempfile.mkdtemp(prefix="scipy_smoothing.")
    failures = 0
    checks = 0
    try:
        for name, x, y, lambdas in data_sets():
            path = os.path.join(work, f"{name}.csv")
            write_points(path, x, y)
            scale = max(abs(v) for v in y)
            xa = np.array(x)
            for lam in lambdas:
                try:
                    ours = evaluated(command, lam, x, path)
                except RuntimeError as error:
                    failures += 1
                    print(error)
                    continue
                peer = make_smoothing_spline(xa, np.array(y), lam=lam)(xa)
                worst = max(abs(a - float(b)) for a, b in zip(ours, peer)) / scale
                checks += 1
                verdict = "ok" if worst <= TOLERANCE else "FAILED"
                if worst > TOLERANCE:
                    failures += 1
                print(f"{name}, lambda = {lam!r}: largest difference {worst:.3g} of max |y| "
                      f"(tolerance {TOLERANCE:g}) {verdict}")
            try:
                lam = scipy_gcv_lambda(x, y)
                ours = smoothing_section(command, "gcv", path)
                theirs = smoothing_section(command, f"lambda={lam!r}", path)
            except (RuntimeError, ValueError) as error:
                failures += 1
                print(f"{name}, gcv: {error}")
                continue
            excess = (ours["gcv"] - theirs["gcv"]) / theirs["gcv"]
            checks += 1
            verdict = "ok" if excess <= GCV_TOLERANCE else "FAILED"
            if excess > GCV_TOLERANCE:
                failures += 1
            print(f"{name}, gcv: ours lambda = {ours['lambda']!r} scores {ours['gcv']!r} "
                  f"(df {ours['df']:.6g}); at scipy's lambda = {lam!r} we score "
                  f"{theirs['gcv']!r} (df {theirs['df']:.6g}): ours is {excess:.3g} relative "
                  f"above (tolerance {GCV_TOLERANCE:g}) {verdict}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks} checks against scipy, {failures} failures")
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
