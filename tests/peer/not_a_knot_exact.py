#!/usr/bin/env python3
"""The not-a-knot curve against an exact rational solution of the same conditions, with
scipy's CubicSpline(bc_type="not-a-knot") beside it on the same inputs.

    not_a_knot_exact.py PROGRAM [SETS [ORDERS [SEED]]]

For SETS random inputs (400 unless given) of 4 to 9 points whose widths range over ORDERS
orders of magnitude (4 unless given: each width 10^u, u uniform in [-ORDERS/2, ORDERS/2]),
and y uniform in [-10, 10]: the program's

    PROGRAM --ends not-a-knot --exact --sections coefficient FILE

against the exact solution. The reference is written directly on all n second derivatives
M[0..n-1] in exact rationals (Python's fractions), from the doubles of the input:

    inner rows, j = 1 .. n-2:
        h[j-1] M[j-1] + 2 (h[j-1] + h[j]) M[j] + h[j] M[j+1]
            = 6 ((y[j+1] - y[j]) / h[j] - (y[j] - y[j-1]) / h[j-1])
    not-a-knot: the third derivative continuous at points 1 and n-2,
        (M[1] - M[0]) / h[0] = (M[2] - M[1]) / h[1]
        (M[n-2] - M[n-3]) / h[n-3] = (M[n-1] - M[n-2]) / h[n-2]

solved by Gaussian elimination in rationals; then for segment k of width h,
a = (M[k+1] - M[k]) / (6 h), b = M[k] / 2, c = (y[k+1] - y[k]) / h - h (2 M[k] + M[k+1]) / 6,
d = y[k]. The error of a coefficient is |computed - exact| over the largest |exact| of its
kind (a, b, c or d) in the same curve; the worst over every coefficient of every input is
printed for the program and for scipy, and the program's must be within the tolerance of
ORDERS (TOLERANCE; only 4 is checked, other spreads are only measured).

SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM is run under. Exit status 0
when the program is within TOLERANCE, 1 otherwise.
"""

import os
import random
import shlex
import subprocess
import sys
import tempfile
from fractions import Fraction

# The error grows with the spread of the widths, for both: docs/formulas.md gives the worst
# measured on 20000 inputs for each spread. Widths over 4 orders of magnitude: the worst of
# 20000 inputs was 6.4e-10 with this seed and 1.5e-9 with seed 7 (scipy's 1.7e-8 and 8.4e-7);
# a wrong row or sign of the conditions gives errors of order 1.
TOLERANCE = {4: 1e-8}


def random_input(rng, orders):
    n = rng.randint(4, 9)
    x = [0.0]
    for _ in range(n - 1):
        x.append(x[-1] + 10.0 ** rng.uniform(-orders / 2, orders / 2))
    y = [rng.uniform(-10, 10) for _ in range(n)]
    # Strictly increasing as doubles (a width far below the ulp of x would vanish).
    if any(b <= a for a, b in zip(x, x[1:])):
        return random_input(rng, orders)
    return x, y


def solve_exact(matrix, rhs):
    """Gaussian elimination in rationals (exact: any nonzero pivot will do)."""
    n = len(rhs)
    a = [row[:] + [r] for row, r in zip(matrix, rhs)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, n):
            factor = a[r][col] / a[col][col]
            if factor:
                for c in range(col, n + 1):
                    a[r][c] -= factor * a[col][c]
    m = [Fraction(0)] * n
    for r in range(n - 1, -1, -1):
        total = a[r][n] - sum(a[r][c] * m[c] for c in range(r + 1, n))
        m[r] = total / a[r][r]
    return m


def exact_coefficients(x, y):
    xs = [Fraction(v) for v in x]
    ys = [Fraction(v) for v in y]
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    matrix = [[Fraction(0)] * n for _ in range(n)]
    rhs = [Fraction(0)] * n
    for j in range(1, n - 1):
        matrix[j][j - 1] = h[j - 1]
        matrix[j][j] = 2 * (h[j - 1] + h[j])
        matrix[j][j + 1] = h[j]
        rhs[j] = 6 * ((ys[j + 1] - ys[j]) / h[j] - (ys[j] - ys[j - 1]) / h[j - 1])
    # (M1 - M0) h1 - (M2 - M1) h0 = 0, and the same at the other end.
    matrix[0][0] = -h[1]
    matrix[0][1] = h[1] + h[0]
    matrix[0][2] = -h[0]
    matrix[n - 1][n - 3] = -h[n - 2]
    matrix[n - 1][n - 2] = h[n - 2] + h[n - 3]
    matrix[n - 1][n - 1] = -h[n - 3]
    m = solve_exact(matrix, rhs)
    rows = []
    for k in range(n - 1):
        a = (m[k + 1] - m[k]) / (6 * h[k])
        b = m[k] / 2
        c = (ys[k + 1] - ys[k]) / h[k] - h[k] * (2 * m[k] + m[k + 1]) / 6
        rows.append((a, b, c, ys[k]))
    return rows


def worst_error(computed, exact):
    worst = 0.0
    for kind in range(4):
        scale = max(abs(row[kind]) for row in exact)
        if scale == 0:
            continue
        for got, want in zip(computed, exact):
            worst = max(worst, float(abs(Fraction(got[kind]) - want[kind]) / scale))
    return worst


def program_coefficients(program, x, y, directory):
    path = os.path.join(directory, "points.txt")
    with open(path, "w", encoding="utf-8") as f:
        for u, v in zip(x, y):
            f.write(f"{u!r} {v!r}\n")
    command = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", "")) + [
        program, "--ends", "not-a-knot", "--exact", "--sections", "coefficient", path]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    lines = out.strip().split("\n")[3:]  # the title, the formula and the names
    return [tuple(float(v) for v in line.split(",")[1:]) for line in lines]


def scipy_coefficients(x, y):
    try:
        import numpy as np
        from scipy.interpolate import CubicSpline
    except ImportError:
        return None
    spline = CubicSpline(np.array(x), np.array(y), bc_type="not-a-knot")
    return [tuple(float(spline.c[i][k]) for i in range(4)) for k in range(len(x) - 1)]


def main(argv):
    program = argv[1]
    sets = int(argv[2]) if len(argv) > 2 else 400
    orders = int(argv[3]) if len(argv) > 3 else 4
    rng = random.Random(int(argv[4]) if len(argv) > 4 else 20261224)
    worst_program = 0.0
    worst_scipy = None
    with tempfile.TemporaryDirectory() as directory:
        for _ in range(sets):
            x, y = random_input(rng, orders)
            exact = exact_coefficients(x, y)
            worst_program = max(worst_program,
                                worst_error(program_coefficients(program, x, y, directory), exact))
            theirs = scipy_coefficients(x, y)
            if theirs is not None:
                worst_scipy = max(worst_scipy or 0.0, worst_error(theirs, exact))
    scipy_text = "no scipy" if worst_scipy is None else f"scipy's {worst_scipy:.2g}"
    print(f"{sets} inputs, widths over {orders} orders of magnitude: the program's worst "
          f"relative error {worst_program:.2g}, {scipy_text}")
    return 0 if worst_program <= TOLERANCE.get(orders, float("inf")) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
