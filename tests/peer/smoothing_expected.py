#!/usr/bin/env python3
"""Expected numbers of the smoothing spline, from a dense calculation in exact rationals.

An independent calculation for tests/smoothing_test.cpp. The smoothing spline g minimises

    sum w[i] (y[i] - g(x[i]))^2 + lambda * integral of g''(x)^2 dx,

a natural cubic spline. With Q (n x (n-2)): column j holds 1/h[j-1], -1/h[j-1] - 1/h[j],
1/h[j] at rows j-1, j, j+1, and R ((n-2) x (n-2)): (h[j-1] + h[j]) / 3 on the diagonal,
h[j] / 6 beside it, the roughness of the natural spline through values g is g' K g with
K = Q R^-1 Q'. This script does not solve the library's five-diagonal system: it solves the
other, dense, form of the same problem,

    (W + lambda K) g = W y,      gamma = R^-1 Q' g      (the inner second derivatives),

by Gaussian elimination in Python's Fraction, so every number is exact until it is rounded
once to a double for the table. The hat matrix is A = (W + lambda K)^-1 W, its trace the
degrees of freedom, and V = (rss / n) / (1 - df / n)^2 the GCV score. The limit of g as
lambda grows is the weighted least-squares line, worked out here from its normal equations.

For each data set the table also holds the 1-norm condition number of the library's
system M = R + lambda Q' W^-1 Q at each lambda (from the exact inverse), which bounds the
relative error of a backward-stable banded solve by about cond * 2^-52.

The GCV minimum: V is evaluated exactly on the lambdas scale * 2^(k/8) (scale = tr R /
tr Q'W^-1Q, only to place the grid), then a golden-section search in log lambda around the
best of them, 60 steps.

    smoothing_expected.py            prints the table as C++
    smoothing_expected.py FILE       replaces the generated table in FILE (smoothing_test.cpp)

Nothing of the project is imported.
"""

import math
import sys
import textwrap
from fractions import Fraction as F

from table_file import WIDTH, print_or_replace, wrapped

# ---------------------------------------------------------------------------------------
# Dense exact linear algebra.


def solve(a, b):
    """x with a x = b, a square (list of rows of Fractions), b a list of columns' rows."""
    n = len(a)
    m = [list(row) + list(rhs) for row, rhs in zip(a, b)]
    width = len(m[0])
    for col in range(n):
        pivot = next(r for r in range(col, n) if m[r][col] != 0)
        m[col], m[pivot] = m[pivot], m[col]
        p = m[col][col]
        m[col] = [v / p for v in m[col]]
        for r in range(n):
            if r != col and m[r][col] != 0:
                factor = m[r][col]
                m[r] = [vr - factor * vc for vr, vc in zip(m[r], m[col])]
    return [row[n:width] for row in m]


def identity(n):
    return [[F(int(i == j)) for j in range(n)] for i in range(n)]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(len(b[0]))]
            for i in range(len(a))]


def transpose(a):
    return [list(col) for col in zip(*a)]


def norm1(a):
    return max(sum(abs(a[i][j]) for i in range(len(a))) for j in range(len(a[0])))


# ---------------------------------------------------------------------------------------
# The smoothing spline, densely.


class Problem:
    def __init__(self, x, y, w):
        self.n = n = len(x)
        self.x = [F(v) for v in x]
        self.y = [F(v) for v in y]
        self.w = [F(v) for v in w]
        h = [self.x[i + 1] - self.x[i] for i in range(n - 1)]
        m = n - 2
        self.Q = [[F(0)] * m for _ in range(n)]
        self.R = [[F(0)] * m for _ in range(m)]
        for u in range(m):
            j = u + 1
            self.Q[j - 1][u] = 1 / h[j - 1]
            self.Q[j][u] = -1 / h[j - 1] - 1 / h[j]
            self.Q[j + 1][u] = 1 / h[j]
            self.R[u][u] = (h[j - 1] + h[j]) / 3
            if u + 1 < m:
                self.R[u][u + 1] = self.R[u + 1][u] = h[j] / 6
        rinv_qt = solve(self.R, transpose(self.Q))
        self.rinv_qt = rinv_qt
        self.K = matmul(self.Q, rinv_qt)
        winv_q = [[self.Q[i][u] / self.w[i] for u in range(m)] for i in range(n)]
        self.QtWQ = matmul(transpose(self.Q), winv_q)
        self.scale = sum(self.R[u][u] for u in range(m)) / sum(self.QtWQ[u][u] for u in range(m))

    def system(self, lam):
        lam = F(lam)
        return [[(self.w[i] if i == j else 0) + lam * self.K[i][j] for j in range(self.n)]
                for i in range(self.n)]

    def fit(self, lam):
        """g, the second derivatives at every point (0 at the ends), df, rss, V."""
        n = self.n
        a = self.system(lam)
        wy = [[self.w[i] * self.y[i]] for i in range(n)]
        cols = [[self.w[i] if i == j else F(0) for j in range(n)] for i in range(n)]
        solved = solve(a, [wy[i] + cols[i] for i in range(n)])
        g = [solved[i][0] for i in range(n)]
        df = sum(solved[i][1 + i] for i in range(n))  # tr (W + lam K)^-1 W
        gamma = [sum(self.rinv_qt[u][i] * g[i] for i in range(n)) for u in range(n - 2)]
        second = [F(0)] + gamma + [F(0)]
        rss = sum(self.w[i] * (self.y[i] - g[i]) ** 2 for i in range(n))
        v = (rss / n) / (1 - df / n) ** 2 if df != n else None
        return g, second, df, rss, v

    def condition(self, lam):
        """The 1-norm condition number of R + lam Q'W^-1Q."""
        lam = F(lam)
        m = self.n - 2
        M = [[self.R[i][j] + lam * self.QtWQ[i][j] for j in range(m)] for i in range(m)]
        return float(norm1(M) * norm1(solve(M, identity(m))))

    def line(self):
        """The weighted least-squares line's values at the x."""
        sw = sum(self.w)
        swx = sum(w * x for w, x in zip(self.w, self.x))
        swy = sum(w * y for w, y in zip(self.w, self.y))
        swxx = sum(w * x * x for w, x in zip(self.w, self.x))
        swxy = sum(w * x * y for w, x, y in zip(self.w, self.x, self.y))
        slope = (sw * swxy - swx * swy) / (sw * swxx - swx * swx)
        intercept = (swy - slope * swx) / sw
        return [intercept + slope * x for x in self.x]

    def gcv(self, lam):
        return self.fit(lam)[4]

    def gcv_minimum(self):
        """(lambda, V) at the minimum of V over lambda > 0, as found by the search above; None
        where V has its least value at an end of the grid (for three points V does not depend
        on lambda at all)."""
        scale = float(self.scale)
        grid = [scale * 2.0 ** (k / 8) for k in range(-24 * 8, 40 * 8 + 1, 4)]
        scores = [float(self.gcv(lam)) for lam in grid]
        best = min(range(len(grid)), key=lambda i: scores[i])
        if best in (0, len(grid) - 1):
            return None
        a, b = math.log(grid[best - 1]), math.log(grid[best + 1])
        ratio = (math.sqrt(5) - 1) / 2
        c, d = b - (b - a) * ratio, a + (b - a) * ratio
        vc, vd = self.gcv(math.exp(c)), self.gcv(math.exp(d))
        for _ in range(60):
            if vc < vd:
                b, d, vd = d, c, vc
                c = b - (b - a) * ratio
                vc = self.gcv(math.exp(c))
            else:
                a, c, vc = c, d, vd
                d = a + (b - a) * ratio
                vd = self.gcv(math.exp(d))
        lam = math.exp((a + b) / 2)
        return lam, float(self.gcv(lam))


# ---------------------------------------------------------------------------------------
# The data sets: (name, x, y, weights or None, lambdas, what they cover).

CASES = [
    ("three_points", [0.0, 1.0, 3.0], [1.0, 4.0, 2.0], None, [0.1, 1.0, 10.0],
     "n = 3 (one unknown), unit weights, widths 1 and 2"),
    ("five_weighted", [-2.0, -1.5, 0.0, 0.25, 2.0], [0.5, 1.75, -0.25, 0.5, 3.0],
     [1.0, 2.0, 0.5, 4.0, 1.5], [0.01, 0.3, 5.0],
     "n = 5, weights from 0.5 to 4, widths from 0.25 to 1.75"),
    ("eight_weighted_decimals", [0.1, 0.35, 1.2, 1.3, 2.75, 3.0, 4.6, 5.05],
     [0.12, 0.41, 0.88, 0.93, 0.35, 0.21, -0.95, -0.91],
     [0.7, 1.3, 2.0, 0.25, 1.0, 3.5, 0.9, 1.1], [0.002, 0.05, 1.5],
     "n = 8, weights from 0.25 to 3.5, decimals that round, widths from 0.1 to 1.6"),
    ("eight_large_x", [1000.0, 1040.0, 1090.0, 1200.0, 1210.0, 1300.0, 1460.0, 1500.0],
     [12.5, 14.0, 16.2, 19.9, 19.5, 21.0, 17.2, 14.5], None, [2000.0, 50000.0, 3.0e6],
     "n = 8, unit weights, x in the thousands with widths from 10 to 160"),
]

# ---------------------------------------------------------------------------------------
# The C++ table.

BEGIN = "// BEGIN the table printed by tests/peer/smoothing_expected.py; do not edit by hand"
END = "// END the table printed by tests/peer/smoothing_expected.py"


def literal(v):
    """A C++ literal for the double v that reads back as the same bits."""
    v = float(v)
    text = repr(v)
    assert float(text).hex() == v.hex()
    if "e" in text or "." in text or "inf" in text or "nan" in text:
        return text
    return text + ".0"



def cxx_table():
    lines = [BEGIN, "// clang-format off", f"const std::array<Case, {len(CASES)}> kCases{{{{"]
    for name, x, y, w, lambdas, covers in CASES:
        p = Problem(x, y, w if w else [1.0] * len(x))
        lines += textwrap.wrap(covers, WIDTH, initial_indent="    // ",
                               subsequent_indent="    // ", break_on_hyphens=False)
        lines.append(f'    {{"{name}",')
        lines += wrapped([literal(v) for v in x], "     ", ",")
        lines += wrapped([literal(v) for v in y], "     ", ",")
        lines += wrapped([literal(v) for v in w] if w else [], "     ", ",")
        lines.append("     {")
        for lam in lambdas:
            g, second, df, rss, v = p.fit(lam)
            lines.append(f"      // cond(R + lambda Q'W^-1Q) = {p.condition(lam):.3g}")
            lines.append(f"      {{{literal(lam)}, {literal(df)}, {literal(rss)}, {literal(v)},")
            lines += wrapped([literal(v) for v in g], "       ", ",")
            lines += wrapped([literal(v) for v in second], "       ", "},")
        lines.append("     },")
        big = float(p.scale) * 2.0 ** 60
        lines.append(f"     // the least-squares line; lambda = scale * 2^60 = {big:.6g} has "
                     f"cond {p.condition(big):.3g}")
        lines += wrapped([literal(v) for v in p.line()], "     ", ",")
        minimum = p.gcv_minimum()
        if minimum is None:
            lines.append("     0.0, 0.0},  // no minimum of V inside the grid")
        else:
            lines.append(f"     {literal(minimum[0])}, {literal(minimum[1])}}},")
    lines.append("}};")
    lines.append("// clang-format on")
    lines.append(END)
    for line in lines:
        assert len(line) <= WIDTH, line
    return "\n".join(lines) + "\n"


def main(argv):
    return print_or_replace(argv, cxx_table(), BEGIN, END, sys.stdout)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
