#!/usr/bin/env python3
"""The program's roots of a curve against scipy's PPoly.solve on the same cubics.

    scipy_roots.py PROGRAM

For random points and several kinds of curve (the default ends, natural ends, pchip), this
reads the program's coefficients with

    PROGRAM [--ends natural | --method pchip] --exact --sections coefficient FILE

and builds scipy.interpolate.PPoly from them: the same cubics, segment k being
a t^3 + b t^2 + c t + d with t = x - x[k]. For several y it then runs

    PROGRAM ... --solve Y --exact --sections solve FILE

whose section is a header "solve", a line "No,y,x" and one row per root, and compares the
roots with PPoly.solve(y, extrapolate=False): as many, and each within TOLERANCE of the
curve's width. A y near the value at one of the curve's turns, where a root is ill
conditioned (scipy's and the program's may differ by the square root of the rounding, or
one may see a touching root the other does not), is left out.

The program's --solve option comes with the command line that prints that section; where
PROGRAM's --help does not list it, this exits with status 77, which the test counts as
skipped. SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM is run under (a
cross build's emulator). Exit status 0 when every check passes, 1 otherwise.
"""

import os
import random
import shutil
import sys
import tempfile

import numpy as np
from scipy.interpolate import PPoly

from program import program_command, run

TOLERANCE = 1e-9
# A y within this fraction of the curve's height from the value at a turn is left out.
TURN_MARGIN = 1e-4
SKIPPED = 77


def point_sets():
    """(name, x, y): random points, even and uneven x."""
    rng = random.Random(20261224)
    sets = []
    for i in range(12):
        n = rng.randint(4, 30)
        x = [rng.uniform(-5, 5)]
        for _ in range(n - 1):
            x.append(x[-1] + 10 ** rng.uniform(-2, 0.5))
        y = [rng.uniform(-3, 3) for _ in range(n)]
        sets.append((f"random_{i}", x, y))
    return sets


def write_points(path, x, y):
    with open(path, "w", encoding="ascii") as f:
        for xi, yi in zip(x, y):
            f.write(f"{xi!r},{yi!r}\n")


def coefficients(command, kind, path):
    lines = run(command, kind + ["--exact", "--sections", "coefficient", path])
    if lines[:3] != ["coefficient", "y=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn", "n,an,bn,cn,dn"]:
        raise RuntimeError(f"{path}: not a coefficient section: {lines[:3]}")
    rows = []
    for line in lines[3:]:
        if not line:
            break
        rows.append([float(v) for v in line.split(",")[1:]])
    return np.array(rows).T  # PPoly's c: the highest power first, one column a segment


def program_roots(command, kind, y, path):
    lines = run(command, kind + ["--solve", repr(y), "--exact", "--sections", "solve", path])
    if lines[:2] != ["solve", "No,y,x"]:
        raise RuntimeError(f"{path}: not a solve section: {lines[:3]}")
    roots = []
    for i, line in enumerate(lines[2:]):
        if not line:
            break
        number, at, root = line.split(",")
        if int(number) != i or float(at) != y:
            raise RuntimeError(f"{path}: row {i} is '{line}'")
        roots.append(float(root))
    return roots


def turn_values(poly):
    """The curve's values at its turns: where its derivative is 0, and at the points."""
    derivative = poly.derivative()
    places = list(derivative.solve(0.0, extrapolate=False)) + list(poly.x)
    return [float(poly(v)) for v in places]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: scipy_roots.py PROGRAM\n")
        return 2
    command = program_command(argv[1])
    if "--solve" not in "\n".join(run(command, ["--help"])):
        print("the program has no --solve option: skipped")
        return SKIPPED
    work = tempfile.mkdtemp(prefix="scipy_roots.")
    rng = random.Random(7)
    failures = 0
    checks = 0
    try:
        for name, x, y in point_sets():
            path = os.path.join(work, f"{name}.csv")
            write_points(path, x, y)
            for kind in ([], ["--ends", "natural"], ["--method", "pchip"]):
                label = f"{name} {' '.join(kind) or 'default'}"
                try:
                    poly = PPoly(coefficients(command, kind, path), np.array(x))
                except RuntimeError as error:
                    failures += 1
                    print(error)
                    continue
                width = x[-1] - x[0]
                height = max(y) - min(y)
                turns = turn_values(poly)
                for _ in range(8):
                    level = rng.uniform(min(y), max(y))
                    if any(abs(level - v) < TURN_MARGIN * height for v in turns):
                        continue
                    theirs = sorted(float(v) for v in poly.solve(level, extrapolate=False))
                    try:
                        ours = program_roots(command, kind, level, path)
                    except RuntimeError as error:
                        failures += 1
                        print(error)
                        continue
                    checks += 1
                    worst = max((abs(a - b) for a, b in zip(ours, theirs)), default=0.0)
                    ok = len(ours) == len(theirs) and worst <= TOLERANCE * width
                    if not ok:
                        failures += 1
                        print(f"{label}, y = {level!r}: ours {ours}, scipy's {theirs} FAILED")
            print(f"{name}: checked")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks} checks against scipy, {failures} failures")
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
