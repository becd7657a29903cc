#!/usr/bin/env python3
"""The program's pchip, akima and Hermite curves against scipy's, bit for bit.

    scipy_peer.py DIR PROGRAM

writes data files in a fresh directory under DIR, runs

    PROGRAM --method pchip|akima|hermite --exact --sections coefficient [--slopes 3] FILE

on each, reads the coefficients back (--exact prints digits that read back as the exact
double) and compares every one with scipy's PchipInterpolator(x, y).c,
Akima1DInterpolator(x, y).c and CubicHermiteSpline(x, y, dydx).c, whose rows are a, b, c, d.

scipy is a peer only where its arithmetic is the formulas' own: before anything is run, each
data set's scipy coefficients are compared with methods_expected.py's, and a set where they
differ is an error of this check. For akima that leaves out data where scipy's threshold
fires (it takes the mean of two secants where w1 + w2 <= 1e-9 times the largest w1 + w2, the
formulas only where w1 + w2 is exactly 0), and two points (scipy's akima reads an
uninitialised secant there).

SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM is run under (a cross build's
emulator). Exit status 0 when every coefficient matches, 1 otherwise.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from scipy.interpolate import Akima1DInterpolator, CubicHermiteSpline, PchipInterpolator

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import methods_expected as formulas  # noqa: E402

from program import program_command

HEADER = ["coefficient", "y=an*(x-xn)^3+bn*(x-xn)^2+cn*(x-xn)+dn", "n,an,bn,cn,dn"]


def scipy_rows(method, x, y, slopes):
    """scipy's coefficients as rows (a, b, c, d) of Python floats."""
    xa = np.array(x, dtype=np.float64)
    ya = np.array(y, dtype=np.float64)
    if method == "pchip":
        c = PchipInterpolator(xa, ya).c
    elif method == "akima":
        c = Akima1DInterpolator(xa, ya).c
    else:
        c = CubicHermiteSpline(xa, ya, np.array(slopes, dtype=np.float64)).c
    return [tuple(float(c[i][k]) for i in range(4)) for k in range(len(x) - 1)]


def akima_threshold_fires(x, y):
    """Whether scipy's akima replaces a slope the formulas compute from the weights."""
    _, d = formulas.widths_and_secants(x, y)
    e = formulas.extended_secants(d)
    sums = [sum(formulas.akima_weights(e, k, False)) for k in range(len(x))]
    return any(0 < s <= 1e-9 * max(sums) for s in sums)


def bits(v):
    return v.hex()


def differences(rows, expected):
    """(segment, coefficient name, got, expected) wherever the bits differ."""
    out = []
    for k, (got, want) in enumerate(zip(rows, expected)):
        for name, g, w in zip("abcd", got, want):
            if bits(g) != bits(w):
                out.append((k, name, g, w))
    return out


def data_sets():
    """(name, x, y, slopes): the worked sets of methods_expected.py and random ones."""
    sets = [(name, x, y, given) for name, _, x, y, given, _ in formulas.CASES]
    rng = random.Random(1234567)
    for i in range(40):
        n = rng.randint(3, 30)
        x = [rng.uniform(-50, 50)]
        for _ in range(n - 1):
            x.append(x[-1] + 10 ** rng.uniform(-2, 1))
        y = []
        for xi in x:
            if y and rng.random() < 0.15:
                y.append(y[-1])  # a flat stretch
            else:
                wave = float(np.sin(xi * 0.3)) * 20 + rng.uniform(-5, 5)
                y.append(round(wave, rng.randint(0, 6)))
        slopes = [rng.uniform(-10, 10) if rng.random() < 0.9 else 0.0 for _ in x]
        sets.append((f"random_{i}", x, y, slopes))
    return sets


def run_program(command, method, path, slopes):
    args = command + ["--method", method, "--exact", "--sections", "coefficient"]
    if slopes:
        args += ["--slopes", "3"]
    result = subprocess.run(args + [path], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} {path}: exit status {result.returncode}: "
                           f"{result.stderr.strip()}")
    lines = result.stdout.splitlines()
    if lines[:3] != HEADER:
        raise RuntimeError(f"{path}: not a coefficient section: {lines[:3]}")
    rows = []
    for k, line in enumerate(lines[3:]):
        if not line:
            break
        fields = line.split(",")
        if len(fields) != 5 or fields[0] != str(k):
            raise RuntimeError(f"{path}: row {k} is '{line}'")
        rows.append(tuple(float(f) for f in fields[1:]))
    return rows


def write_points(path, x, y, slopes):
    with open(path, "w", encoding="ascii") as f:
        for i, (xi, yi) in enumerate(zip(x, y)):
            fields = [xi, yi] + ([slopes[i]] if slopes else [])
            f.write(",".join(repr(float(v)) for v in fields) + "\n")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: scipy_peer.py DIR PROGRAM\n")
        return 2
    command = program_command(argv[2])
    os.makedirs(argv[1], exist_ok=True)
    work = tempfile.mkdtemp(prefix="scipy_peer.", dir=argv[1])
    failures = 0
    compared = 0
    try:
        for name, x, y, given in data_sets():
            for method in ("pchip", "akima", "hermite"):
                slopes = given if method == "hermite" else None
                if method == "hermite" and slopes is None:
                    continue
                if method == "akima" and (len(x) < 3 or akima_threshold_fires(x, y)):
                    print(f"{name}: akima left out (two points, or scipy's threshold fires)")
                    continue
                peer = scipy_rows(method, x, y, slopes)
                own = formulas.coefficients(method, x, y, slopes)
                premise = differences(peer, own)
                if premise:
                    failures += 1
                    print(f"{name}, {method}: scipy is not the formulas here, {premise[:3]}")
                    continue
                path = os.path.join(work, f"{name}_{method}.csv")
                write_points(path, x, y, slopes)
                try:
                    rows = run_program(command, method, path, slopes)
                except RuntimeError as error:
                    failures += 1
                    print(error)
                    continue
                if len(rows) != len(peer):
                    failures += 1
                    print(f"{name}, {method}: {len(rows)} segments, scipy has {len(peer)}")
                    continue
                for k, coefficient, got, want in differences(rows, peer):
                    failures += 1
                    print(f"{name}, {method}, segment {k}: {coefficient} = {got!r} "
                          f"({got.hex()}), scipy has {want!r} ({want.hex()})")
                compared += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{compared} curves compared with scipy, {failures} failures")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
