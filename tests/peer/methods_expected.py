#!/usr/bin/env python3
"""Expected coefficients of the pchip, akima, makima, steffen and hermite curves.

An independent calculation for tests/methods_test.cpp: the slopes at the points and the
coefficients of each segment, worked out from the formulas with plain Python floats. A
Python float is an IEEE double and each operation below is rounded once, in the order
written (CPython never fuses a multiply and an add), so the results are the bits the library
must produce.

    methods_expected.py            prints the table of cases as C++
    methods_expected.py FILE       replaces the generated table in FILE (methods_test.cpp)

scipy_peer.py imports the formulas and data sets from here; nothing of the project is
imported.
"""

import sys
import textwrap

from table_file import WIDTH, print_or_replace, wrapped

# ---------------------------------------------------------------------------------------
# The formulas. h[k] = x[k+1] - x[k], delta[k] = (y[k+1] - y[k]) / h[k].


def sign(v):
    """+1, -1, or 0 for either zero."""
    if v > 0:
        return 1
    if v < 0:
        return -1
    return 0


def widths_and_secants(x, y):
    h = [x[k + 1] - x[k] for k in range(len(x) - 1)]
    delta = [(y[k + 1] - y[k]) / h[k] for k in range(len(x) - 1)]
    return h, delta


def pchip_end(h0, h1, d0, d1):
    """The slope at an end point from its two nearest segments (h0, d0 the end's own)."""
    m = ((h0 * 2 + h1) * d0 - h0 * d1) / (h0 + h1)
    if sign(m) != sign(d0):
        return 0.0
    if sign(d0) != sign(d1) and abs(m) > abs(d0 * 3):
        return d0 * 3
    return m


def pchip_slopes(x, y):
    n = len(x)
    h, d = widths_and_secants(x, y)
    if n == 2:
        return [d[0], d[0]]
    m = [0.0] * n
    for k in range(1, n - 1):
        if sign(d[k - 1]) != sign(d[k]) or d[k - 1] == 0 or d[k] == 0:
            m[k] = 0.0
        else:
            w1 = h[k] * 2 + h[k - 1]
            w2 = h[k] + h[k - 1] * 2
            m[k] = 1 / ((w1 / d[k - 1] + w2 / d[k]) / (w1 + w2))
    m[0] = pchip_end(h[0], h[1], d[0], d[1])
    m[n - 1] = pchip_end(h[n - 2], h[n - 3], d[n - 2], d[n - 3])
    return m


def extended_secants(d):
    """delta[-2] ... delta[n] as a list e with e[k + 2] = delta[k]."""
    n = len(d) + 1
    before1 = d[0] * 2 - d[1]
    before2 = before1 * 2 - d[0]
    after1 = d[n - 2] * 2 - d[n - 3]
    after2 = after1 * 2 - d[n - 2]
    return [before2, before1] + d + [after1, after2]


def akima_weights(e, k, modified):
    """w1 and w2 of point k, e the extended secants (e[j + 2] = delta[j])."""
    d = lambda j: e[j + 2]  # noqa: E731
    if modified:
        w1 = abs(d(k + 1) - d(k)) + abs(d(k + 1) + d(k)) * 0.5
        w2 = abs(d(k - 1) - d(k - 2)) + abs(d(k - 1) + d(k - 2)) * 0.5
    else:
        w1 = abs(d(k + 1) - d(k))
        w2 = abs(d(k - 1) - d(k - 2))
    return w1, w2


def akima_slopes(x, y, modified=False):
    n = len(x)
    _, d = widths_and_secants(x, y)
    if n == 2:
        return [d[0], d[0]]
    e = extended_secants(d)
    m = []
    for k in range(n):
        w1, w2 = akima_weights(e, k, modified)
        before, after = e[k + 1], e[k + 2]  # delta[k - 1], delta[k]
        if w1 + w2 == 0:
            m.append((before + after) * 0.5)
        else:
            m.append((w1 * before + w2 * after) / (w1 + w2))
    return m


def makima_slopes(x, y):
    return akima_slopes(x, y, modified=True)


def steffen_slopes(x, y):
    n = len(x)
    h, d = widths_and_secants(x, y)
    s = lambda v: -1.0 if v < 0 else 1.0  # noqa: E731
    m = [0.0] * n
    m[0] = d[0]
    m[n - 1] = d[n - 2]
    for k in range(1, n - 1):
        p = (d[k - 1] * h[k] + d[k] * h[k - 1]) / (h[k - 1] + h[k])
        m[k] = (s(d[k - 1]) + s(d[k])) * min(min(abs(d[k - 1]), abs(d[k])), abs(p) * 0.5)
    return m


def hermite_coefficients(x, y, m):
    """(a, b, c, d) of every segment of the cubic Hermite curve with slopes m."""
    h, d = widths_and_secants(x, y)
    rows = []
    for k in range(len(x) - 1):
        t = ((m[k] + m[k + 1]) - d[k] * 2) / h[k]
        a = t / h[k]
        b = (d[k] - m[k]) / h[k] - t
        rows.append((a, b, m[k], y[k]))
    return rows


SLOPES = {
    "pchip": pchip_slopes,
    "akima": akima_slopes,
    "makima": makima_slopes,
    "steffen": steffen_slopes,
}


def slopes_of(method, x, y, given=None):
    if method == "hermite":
        return list(given)
    return SLOPES[method](x, y)


def coefficients(method, x, y, given=None):
    return hermite_coefficients(x, y, slopes_of(method, x, y, given))


# ---------------------------------------------------------------------------------------
# The data sets: (name, method, x, y, given slopes or None, what it covers).

CASES = [
    # pchip
    ("pchip_flat_step_extremum", "pchip",
     [0.0, 1.0, 2.5, 3.0, 4.5, 5.0, 6.25, 8.0],
     [1.0, 1.0, 3.0, 3.0, 2.0, 2.5, 2.75, 5.0], None,
     "a flat start (zero secant at the first end: its one-sided slope is negative, so zeroed), "
     "a step up to a flat stretch, a minimum at x = 4.5, harmonic means at x = 5 and 6.25, "
     "an ordinary last end"),
    ("pchip_end_clamp_first_zero_last", "pchip",
     [0.0, 1.0, 2.0, 3.5, 4.0, 5.0],
     [0.0, 1.0, -9.0, -8.0, -3.0, -2.0], None,
     "secants 1, -10, 2/3, 10, 1: the first end's slope 6.5 clamped to 3 x 1, the last end's "
     "one-sided slope -5 against a secant 1 zeroed; a maximum and a minimum"),
    ("pchip_decreasing_clamp_last", "pchip",
     [0.0, 0.5, 2.0, 3.0, 4.0, 5.0, 6.0],
     [10.0, 8.0, 7.5, 7.5, 4.0, -4.0, -3.0], None,
     "decreasing with a flat stretch, an ordinary first end (-4.9167), the last end's 5.5 "
     "clamped to 3 x 1 after a sign change"),
    ("pchip_uneven_decimals", "pchip",
     [0.1, 0.7, 1.3, 2.9, 3.3, 4.05],
     [-1.7, -0.2, 0.35, 0.4, 2.6, 2.65], None,
     "increasing, uneven widths and decimals that round: every inner slope a harmonic mean, "
     "an ordinary first end, the last end's one-sided slope -3.48 against a secant 0.067 "
     "zeroed"),
    ("pchip_two_points", "pchip", [1.5, 4.0], [2.0, -3.0], None,
     "two points: the straight line"),
    # akima
    ("akima_general", "akima",
     [0.3, 1.1, 1.9, 3.2, 4.0, 5.7, 6.1],
     [1.2, 2.9, 2.1, 2.6, 4.4, 3.9, 5.05], None,
     "uneven decimals with a maximum and a minimum; the extended secants at both ends"),
    ("akima_corner_fallback", "akima",
     [0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0],
     [2.0, 1.5, 1.0, 0.5, 1.75, 3.0, 4.25], None,
     "two straight pieces meeting at x = 1.5: w1 + w2 = 0 there and at both ends (the "
     "extension is straight), so the mean of the two secants; one weight zero beside it"),
    ("akima_flat_step", "akima",
     [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0],
     [0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 3.0], None,
     "flat, a step, flat again and a rise: zero slopes across the flat stretches (one weight "
     "zero), w1 + w2 = 0 at the flat first end"),
    ("akima_three_points", "akima", [0.0, 1.0, 3.0], [1.0, 3.0, 2.0], None,
     "three points: the extensions reach across the only two secants"),
    ("akima_two_points", "akima", [-2.0, 0.5], [0.25, 1.0], None,
     "two points: the straight line"),
    # makima
    ("makima_flat_stretch", "makima",
     [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0],
     [1.0, 1.0, 1.0, 1.0, 2.0, 4.0, 4.0, 3.0], None,
     "a flat start (w1 + w2 = 0 at x = 0 and 1: slope 0), slope 0 at the flat stretch's "
     "edges (x = 2, 3), a flat top at x = 5, 6 and a fall"),
    ("makima_general", "makima",
     [0.3, 1.1, 1.9, 3.2, 4.0, 5.7, 6.1],
     [1.2, 2.9, 2.1, 2.6, 4.4, 3.9, 5.05], None,
     "akima_general's points: the extra terms of the weights change every slope"),
    ("makima_two_points", "makima", [0.0, 3.0], [1.0, 1.0], None,
     "two points, flat: the straight line with slope 0"),
    # steffen
    ("steffen_mixed", "steffen",
     [0.0, 0.4, 1.5, 2.0, 3.7, 4.1, 5.0, 6.3],
     [0.0, 0.5, 1.9, 1.9, -0.8, -2.9, -3.0, -1.1], None,
     "a rise, a flat stretch, a fall and a minimum: slopes from |p| / 2 (x = 0.4), from "
     "|delta| (x = 3.7, 4.1), zero at the flat stretch and the minimum, negative where both "
     "secants fall"),
    ("steffen_decreasing_step", "steffen",
     [1.0, 2.0, 2.25, 4.0, 4.5, 7.0],
     [5.0, 5.0, 1.0, 1.0, 0.75, -0.5], None,
     "a flat start, a steep step down, flat, then falling: zeros where a secant is 0 beside a "
     "negative one, |p| / 2 at x = 4.5, the ends keep their secants"),
    ("steffen_two_points", "steffen", [0.0, 0.1], [0.3, -0.7], None,
     "two points: the straight line"),
    # hermite
    ("hermite_given_slopes", "hermite",
     [0.0, 1.0, 2.5, 3.0, 4.5, 6.0],
     [1.0, 1.0, 3.0, 2.0, 2.0, -1.0], [0.0, -0.0, 4.5, -1.25, 0.0, 1e-3],
     "slopes as given, a negative zero among them (c keeps its sign), a flat stretch with "
     "zero slopes, and slopes against the secants"),
    ("hermite_decimals", "hermite",
     [0.1, 0.7, 1.3, 2.9, 3.3],
     [-1.7, -0.2, 0.35, 0.4, 2.6], [2.2, 0.3, -0.45, 1.9, 7.1],
     "decimals that round, slopes of both signs"),
    ("hermite_two_points", "hermite", [0.0, 2.0], [1.0, 5.0], [-1.0, 3.0],
     "two points with slopes unlike the secant: a true cubic"),
]


# ---------------------------------------------------------------------------------------
# The C++ table.

BEGIN = "// BEGIN the table printed by tests/peer/methods_expected.py; do not edit by hand"
END = "// END the table printed by tests/peer/methods_expected.py"


def literal(v):
    """A C++ literal for the double v: a decimal for the data, read back as the same bits."""
    text = repr(v)
    assert float(text).hex() == v.hex()
    if "e" in text or "." in text:
        return text
    return text + ".0"


def hexfloat(v):
    """A C++ hex-float literal with v's bits, the sign of zero included."""
    return v.hex()



def cxx_table():
    lines = [BEGIN, "// clang-format off",
             f"const std::array<Case, {len(CASES)}> kCases{{{{"]
    for name, method, x, y, given, covers in CASES:
        rows = coefficients(method, x, y, given)
        lines += textwrap.wrap(covers, WIDTH, initial_indent="    // ",
                               subsequent_indent="    // ", break_on_hyphens=False)
        lines.append(f'    {{"{name}", Kind::{method},')
        lines += wrapped([f"{{{literal(a)}, {literal(b)}}}" for a, b in zip(x, y)], "     ", ",")
        lines += wrapped([literal(s) for s in given] if given else [], "     ", ",")
        lines.append("     {")
        for a, b, c, d in rows:
            lines.append(f"      {{{hexfloat(a)}, {hexfloat(b)}, {hexfloat(c)}, "
                         f"{hexfloat(d)}}},")
        lines.append("     }},")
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
