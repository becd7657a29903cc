"""The curve against scipy's CubicSpline with the same ends, within about 1e-12 of the
values' scale: an independent solve of the same conditions. Skipped where scipy is not
installed."""

from fractions import Fraction

import numpy as np
import pytest

import spline_report
from conftest import random_points

interpolate = pytest.importorskip("scipy.interpolate")

ENDS = [
    ("natural", "natural"),
    (("clamped", 0.75, -1.5), ((1, 0.75), (1, -1.5))),
    ("not-a-knot", "not-a-knot"),
    ("periodic", "periodic"),
]


@pytest.mark.parametrize("seed", [21, 22])
@pytest.mark.parametrize("ends,bc_type", ENDS)
def test_against_cubic_spline(seed, ends, bc_type):
    x, y = random_points(seed, 40, periodic=ends == "periodic")
    ours = spline_report.Curve(x, y, ends=ends)
    theirs = interpolate.CubicSpline(x, y, bc_type=bc_type)
    scale = max(abs(v) for v in y)
    assert ours.c.shape == theirs.c.shape
    np.testing.assert_allclose(ours.c[3], theirs.c[3], rtol=0, atol=1e-12 * scale)
    at = np.linspace(x[0], x[-1], 1001)
    for nu in range(3):
        np.testing.assert_allclose(ours(at, nu=nu), theirs(at, nu=nu), rtol=1e-12,
                                   atol=1e-12 * scale * 10**nu)
    # The third derivative jumps at the points; at the last one a periodic CubicSpline takes
    # the first segment's (its x wraps round), this curve the last segment's, so it is
    # compared short of the last point.
    np.testing.assert_allclose(ours(at[:-1], nu=3), theirs(at[:-1], nu=3), rtol=1e-12,
                               atol=1e-9 * scale)
    assert ours.integrate(x[1], x[-2]) == pytest.approx(theirs.integrate(x[1], x[-2]),
                                                        rel=1e-12, abs=1e-12 * scale)


def test_natural_against_exact_fractions():
    # The natural spline through four points solved in exact rationals: the second
    # derivatives M of the inner points from
    #   h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (d[i] - d[i-1]),
    # M[0] = M[3] = 0, then the value in the middle of each segment; the curve's doubles are
    # within a few units in the last place of it.
    x = [Fraction(0), Fraction(1), Fraction(5, 2), Fraction(4)]
    y = [Fraction(1), Fraction(3), Fraction(-1, 2), Fraction(2)]
    h = [x[i + 1] - x[i] for i in range(3)]
    d = [(y[i + 1] - y[i]) / h[i] for i in range(3)]
    r1, r2 = 6 * (d[1] - d[0]), 6 * (d[2] - d[1])
    a11, a12, a21, a22 = 2 * (h[0] + h[1]), h[1], h[1], 2 * (h[1] + h[2])
    det = a11 * a22 - a12 * a21
    m = [Fraction(0), (r1 * a22 - a12 * r2) / det, (a11 * r2 - a21 * r1) / det, Fraction(0)]

    def exact(t):
        i = 0 if t < x[1] else 1 if t < x[2] else 2
        u, w = x[i + 1] - t, t - x[i]
        return (m[i] * u**3 + m[i + 1] * w**3) / (6 * h[i]) + (y[i] / h[i] - m[i] * h[i] / 6) * u \
            + (y[i + 1] / h[i] - m[i + 1] * h[i] / 6) * w

    curve = spline_report.Curve([float(v) for v in x], [float(v) for v in y], ends="natural")
    for i in range(3):
        t = (x[i] + x[i + 1]) / 2
        assert curve(float(t)) == pytest.approx(float(exact(t)), rel=4e-16, abs=4e-16)
    assert curve.integrate(0.0, 4.0) == pytest.approx(
        float(sum((y[i] + y[i + 1]) * h[i] / 2 - (m[i] + m[i + 1]) * h[i] ** 3 / 24
                  for i in range(3))), rel=1e-15)


def test_derivative_and_antiderivative_are_curves():
    interpolate = pytest.importorskip("scipy.interpolate")
    x = np.array([0.0, 0.7, 1.5, 2.0, 3.2, 4.0, 5.5])
    y = np.array([1.0, -0.5, 2.0, 0.25, 1.5, -1.0, 0.5])
    curve = spline_report.Curve(x, y, ends="natural")
    theirs = interpolate.CubicSpline(x, y, bc_type="natural")
    at = np.linspace(0.0, 5.5, 23)
    slope = curve.derivative()
    assert slope(at).tobytes() == curve(at, nu=1).tobytes()
    assert slope.derivative(2)(at).tobytes() == curve(at, nu=3).tobytes()
    assert curve.derivative(2)(at, nu=1).tobytes() == curve(at, nu=3).tobytes()
    np.testing.assert_allclose(slope(at), theirs.derivative()(at), rtol=1e-12, atol=1e-12)
    area = curve.antiderivative()
    np.testing.assert_allclose(area(at), theirs.antiderivative()(at), rtol=1e-12, atol=1e-12)
    assert area(at).tolist() == [curve.integrate(0.0, a) for a in at]
    assert area(2.5) == curve.integrate(0.0, 2.5)
    assert area.derivative() is curve
    assert area(at, nu=1).tobytes() == curve(at).tobytes()
    with pytest.raises(ValueError, match="nu: 4 is not a derivative the curve has"):
        curve.derivative(4)


def test_to_ppoly_hands_scipy_a_writable_copy():
    interpolate = pytest.importorskip("scipy.interpolate")
    x = np.linspace(0.0, 4.0, 9)
    y = np.stack([np.sin(x), np.cos(x), x**2], axis=0)
    curve = spline_report.Curve(x, y, axis=1, ends="not-a-knot", extrapolate=True)
    theirs = interpolate.CubicSpline(x, y, axis=1, bc_type="not-a-knot")
    ppoly = curve.to_ppoly()
    assert ppoly.c.flags.writeable and not curve.c.flags.writeable
    at = np.linspace(-1.0, 5.0, 13)
    assert ppoly(at).shape == theirs(at).shape == curve(at).shape == (3, 13)
    np.testing.assert_allclose(ppoly(at), theirs(at), rtol=1e-11, atol=1e-11)
    np.testing.assert_allclose(ppoly(at), curve(at), rtol=1e-13, atol=1e-13)
    ppoly.c[:] = 0.0  # scipy's copy, not the curve's memory
    assert curve(2.0).tolist() != [0.0, 0.0, 0.0]
    assert np.isnan(spline_report.Curve(x, x**2).to_ppoly()(5.0))  # refusing: NaN in PPoly
    with pytest.raises(ValueError, match="no rule 'linear'"):
        spline_report.Curve(x, x**2, extrapolate="linear").to_ppoly()


@pytest.mark.parametrize("name", ["Curve", "SmoothCurve", "smooth", "read_points",
                                  "Curve.__call__", "Curve.integrate", "Curve.solve",
                                  "Curve.extrema", "Curve.derivative", "Curve.antiderivative",
                                  "Curve.to_ppoly", "Curve.c", "SmoothCurve.lam",
                                  "Derivative", "Antiderivative"])
def test_every_function_says_what_it_takes_and_gives(name):
    import pydoc

    thing = spline_report
    for part in name.split("."):
        thing = getattr(thing, part)
    assert thing.__doc__ and len(thing.__doc__.strip()) > 40, name
    text = pydoc.render_doc(thing)
    if name in ("smooth", "read_points", "Curve.__call__"):
        assert "Returns" in text and "threads" in text


def test_the_antiderivative_of_many_series_has_scipys_shape():
    interpolate = pytest.importorskip("scipy.interpolate")
    x = np.linspace(0.0, 3.0, 7)
    y = np.stack([np.sin(x), x**3 - x], axis=0)
    curve = spline_report.Curve(x, y, axis=1, ends="natural")
    theirs = interpolate.CubicSpline(x, y, axis=1, bc_type="natural")
    at = np.array([[0.5, 1.0, 2.75], [0.0, 3.0, 1.5]])
    assert curve.antiderivative()(at).shape == theirs.antiderivative()(at).shape == (2, 2, 3)
    np.testing.assert_allclose(curve.antiderivative()(at), theirs.antiderivative()(at),
                               rtol=1e-12, atol=1e-12)
