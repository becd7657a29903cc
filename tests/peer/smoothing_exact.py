#!/usr/bin/env python3
"""The smoothing spline's accuracy against a 60-digit solution, with scipy's beside it.

    smoothing_exact.py PROGRAM [--table]

The smoothing spline g minimises sum w[i] (y[i] - g(x[i]))^2 + lambda * integral of g''^2.
For each data set below and each lambda, this script solves Reinsch's system for the same
doubles x, y, w in mpmath with 60 significant digits: with h[i] = x[i+1] - x[i] (exact at
that precision), R ((n-2) x (n-2), (h[j-1] + h[j]) / 3 on the diagonal and h[j] / 6 beside
it) and Q (n x (n-2), column j - 1 holding 1 / h[j-1], -1 / h[j-1] - 1 / h[j] and 1 / h[j]
at rows j - 1, j and j + 1),

    (R + lambda Q' W^-1 Q) gamma = Q' y,     g = y - lambda W^-1 Q gamma,

by Gaussian elimination on the five bands (the matrix is positive definite, so no pivoting
is needed, and 60 digits leave tens of digits to spare at the largest condition number
here, about 1e24). gamma holds the second derivatives at the inner points, 0 at both ends.

The program's fitted values and second derivatives come from

    PROGRAM --smooth lambda=L [--weights w] --exact --sections coefficient,evaluation
            --at X_LAST FILE

(d of segment k is g[k], b is half its second derivative at x[k], the value at the last x is
g[n-1]); scipy's from make_smoothing_spline(x, y, w, lam=L): spl(x) and spl(x, 2). The error
of the fitted values is max |g - g*| / max |g*|, that of the second derivatives max |S - S*|
/ max |S*| (g*, S* the exact ones). For every row, each of the program's two errors must be
at most scipy's, or at most FLOOR (1e-12). A row "gcv" takes the lambda that the program's
--smooth gcv chooses (read from its smoothing section) and compares both at that lambda.

With --table it also prints the table of docs/formulas.md. SPLINE_REPORT_EMULATOR, if set,
is a command line that PROGRAM is run under. Exit status 0 when every row passes, 1
otherwise, 77 (skipped) without mpmath or scipy.
"""

import math
import os
import random
import sys
import tempfile

from program import program_command, run

try:
    import mpmath
    import numpy as np
    from scipy.interpolate import make_smoothing_spline
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

FLOOR = 1e-12
mpmath.mp.dps = 60
mpf = mpmath.mpf


def exact(x, y, w, lam):
    """g and S (at every point) of the exact minimiser, as mpf."""
    n = len(x)
    m = n - 2
    xs = [mpf(v) for v in x]
    ys = [mpf(v) for v in y]
    ws = [mpf(v) for v in w]
    lam = mpf(lam)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]

    def q(row, col):
        """Q[row][col], col the unknown of inner point col + 1."""
        j = col + 1
        if row == j - 1:
            return 1 / h[j - 1]
        if row == j:
            return -1 / h[j - 1] - 1 / h[j]
        if row == j + 1:
            return 1 / h[j]
        return mpf(0)

    # The five bands of M as a dense-by-band dict, then elimination without pivoting.
    a = {}
    for u in range(m):
        for v in range(max(0, u - 2), min(m, u + 3)):
            r = mpf(0)
            if u == v:
                r = (h[u] + h[u + 1]) / 3
            elif abs(u - v) == 1:
                r = h[max(u, v)] / 6
            s = sum(q(i, u) * q(i, v) / ws[i] for i in range(max(0, u), min(n, u + 3)))
            a[u, v] = r + lam * s
    rhs = [(ys[j + 1] - ys[j]) / h[j] - (ys[j] - ys[j - 1]) / h[j - 1] for j in range(1, n - 1)]
    for k in range(m):
        for r in range(k + 1, min(m, k + 3)):
            factor = a[r, k] / a[k, k]
            for c in range(k, min(m, k + 3)):
                a[r, c] = a[r, c] - factor * a[k, c]
            rhs[r] = rhs[r] - factor * rhs[k]
    gamma = [mpf(0)] * m
    for k in range(m - 1, -1, -1):
        t = rhs[k]
        for c in range(k + 1, min(m, k + 3)):
            t = t - a[k, c] * gamma[c]
        gamma[k] = t / a[k, k]
    S = [mpf(0)] + gamma + [mpf(0)]
    g = []
    for i in range(n):
        p = sum(q(i, c) * gamma[c] for c in range(max(0, i - 2), min(m, i + 1)))
        g.append(ys[i] - lam * p / ws[i])
    return g, S


def relative_error(values, reference):
    scale = max(abs(r) for r in reference)
    return float(max(abs(mpf(v) - r) for v, r in zip(values, reference)) / scale)


def weighted_args(w):
    return ["--columns", "x,y"] + (["--weights", "w"] if any(v != 1.0 for v in w) else [])


def program_fit(command, path, x, w, lam):
    """The program's fitted values and second derivatives for lambda."""
    lines = run(command, ["--smooth", f"lambda={lam!r}", *weighted_args(w), "--exact",
                          "--sections", "coefficient,evaluation", "--at", repr(x[-1]), path])
    at = lines.index("n,an,bn,cn,dn")
    g, S = [], []
    for line in lines[at + 1:at + len(x)]:
        fields = line.split(",")
        S.append(2 * float(fields[2]))
        g.append(float(fields[4]))
    g.append(float(lines[lines.index("No,x,y") + 1].split(",")[2]))
    S.append(0.0)
    return g, S


def program_lambda(command, path, w):
    lines = run(command, ["--smooth", "gcv", *weighted_args(w), "--exact", "--sections",
                          "smoothing", path])
    return float(next(line for line in lines if line.startswith("lambda,")).split(",")[1])


def scipy_fit(x, y, w, lam):
    spl = make_smoothing_spline(np.array(x), np.array(y), w=np.array(w), lam=lam)
    return [float(v) for v in spl(np.array(x))], [float(v) for v in spl(np.array(x), 2)]


def scale_of(x, w):
    """tr R / tr Q'W^-1Q, the data's own scale of lambda (that of docs/formulas.md)."""
    n = len(x)
    h = [x[i + 1] - x[i] for i in range(n - 1)]
    trace_r = sum((h[j - 1] + h[j]) / 3 for j in range(1, n - 1))
    trace_q = sum(1 / h[j - 1] ** 2 / w[j - 1] + (1 / h[j - 1] + 1 / h[j]) ** 2 / w[j]
                  + 1 / h[j] ** 2 / w[j + 1] for j in range(1, n - 1))
    return trace_r / trace_q


def data_sets():
    """(name, x, y, w, lambdas): lambdas a list of numbers and "gcv"."""
    rng = random.Random(34)
    sets = []

    # The issue's: 200 noisy points at uniform random x on [0, 10] (gaps 4.8e-5 ... 0.41).
    noisy = random.Random(481)
    x = sorted(noisy.uniform(0, 10) for _ in range(200))
    y = [math.sin(v) + 0.3 * math.cos(3 * v) + noisy.gauss(0, 0.3) for v in x]
    sets.append(("noisy_200", x, y, [1.0] * 200, [0.001, 0.5, 50.0, "gcv"]))

    # x around 1e6, 120 points.
    x = sorted(1e6 + rng.uniform(0, 50) for _ in range(120))
    y = [2 + math.sin(v - 1e6) + rng.gauss(0, 0.2) for v in x]
    sets.append(("offset_1e6_120", x, y, [1.0] * 120, ["gcv"]))

    # Spacing ratios up to 1e4 and lambda over twelve decades of the data's scale, with and
    # without weights.
    for name, spread, weighted in (("ratio_1e2", 2, False), ("ratio_1e4", 4, False),
                                   ("ratio_1e4_weighted", 4, True)):
        x = [0.0]
        for _ in range(59):
            x.append(x[-1] + 10 ** rng.uniform(-spread / 2, spread / 2))
        y = [math.cos(v / 3) * 5 + 0.1 * v + rng.gauss(0, 0.5) for v in x]
        w = [10 ** rng.uniform(-1, 1) for _ in x] if weighted else [1.0] * len(x)
        r = scale_of(x, w)
        sets.append((name, x, y, w, [r * 10.0 ** k for k in range(-6, 7, 2)] + ["gcv"]))

    # The corpus's noisy.csv (tests/corpus), as its smoothing runs fit it: by GCV, and
    # weighted by its third column with lambda 0.5.
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "noisy.csv")
    with open(corpus, encoding="ascii") as f:
        rows = [line.strip().split(",") for line in f if line[:1].isdigit()]
    x = [float(r[0]) for r in rows]
    y = [float(r[1]) for r in rows]
    sets.append(("corpus_noisy", x, y, [1.0] * len(x), ["gcv"]))
    sets.append(("corpus_noisy_weighted", x, y, [float(r[2]) for r in rows], [0.5]))
    return sets


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    command = program_command(sys.argv[1])
    table = len(sys.argv) == 3 and sys.argv[2] == "--table"
    failures = 0
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, x, y, w, lambdas in data_sets():
            path = os.path.join(tmp, name + ".csv")
            with open(path, "w", encoding="ascii") as f:
                f.write("x,y,w\n")
                for xi, yi, wi in zip(x, y, w):
                    f.write(f"{xi!r},{yi!r},{wi!r}\n")
            for lam in lambdas:
                label = lam if lam == "gcv" else f"{lam:.3g}"
                if lam == "gcv":
                    lam = program_lambda(command, path, w)
                g_star, s_star = exact(x, y, w, lam)
                g, S = program_fit(command, path, x, w, lam)
                sg, sS = scipy_fit(x, y, w, lam)
                errors = (relative_error(g, g_star), relative_error(S, s_star),
                          relative_error(sg, g_star), relative_error(sS, s_star))
                ok = all(ours <= max(theirs, FLOOR) for ours, theirs in
                         ((errors[0], errors[2]), (errors[1], errors[3])))
                failures += not ok
                rows.append((name, label, lam, errors))
                print(f"{'ok  ' if ok else 'FAIL'} {name:20} lambda {label:>8} ({lam:.3g}): "
                      f"g {errors[0]:.1e} (scipy {errors[2]:.1e}), "
                      f"S {errors[1]:.1e} (scipy {errors[3]:.1e})")
    if table:
        print("| data | λ | fitted values: spline-report | scipy | second derivatives: "
              "spline-report | scipy |")
        print("| --- | --- | ---: | ---: | ---: | ---: |")
        for name, label, lam, e in rows:
            shown = f"GCV ({lam:.3g})" if label == "gcv" else label
            print(f"| {name} | {shown} | {e[0]:.1e} | {e[2]:.1e} | {e[1]:.1e} | {e[3]:.1e} |")
    print(f"{len(rows) - failures} of {len(rows)} rows within scipy's error or {FLOOR}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
