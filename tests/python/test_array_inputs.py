"""What numpy's and pandas' arrays hold is read as what it means: times as seconds since 1970
(as the program's --time makes them), NaN as NaN, missing and masked values as missing, never
in their own unit or as a number they are not."""

import datetime
from fractions import Fraction

import numpy as np
import pytest

import spline_report
from conftest import bits

DAYS = ["2020-01-01", "2020-01-02", "2020-01-04", "2020-01-08", "2020-01-09"]
Y = [1.0, 3.0, 2.0, -1.0, 0.5]


def seconds_since_1970(text):
    """By Python's calendar: the seconds of a UTC date or date and time."""
    when = datetime.datetime.fromisoformat(text).replace(tzinfo=datetime.timezone.utc)
    return (when - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)).total_seconds()


@pytest.mark.parametrize("unit", ["D", "h", "s", "ms", "us", "ns"])
def test_dates_become_seconds_since_1970_in_any_unit(unit):
    x = np.array(DAYS, dtype=f"datetime64[{unit}]")
    curve = spline_report.Curve(x, Y)
    assert curve.x.tolist() == [seconds_since_1970(day) for day in DAYS]
    noon = "2020-01-03T12:00:00"
    assert bits(curve(np.datetime64(noon))) == bits(curve(seconds_since_1970(noon)))
    at = np.array([noon, "2020-01-05T06:30:00"], dtype="datetime64[s]")
    assert curve(at).tobytes() == curve([seconds_since_1970(str(t)) for t in at]).tobytes()


def test_a_fraction_of_a_second_is_the_nearest_double():
    # 2020-01-01T00:00:00.123456789 is 1577836800.123456789 s: the double nearest to that,
    # which float() of the exact fraction is, not the nanoseconds' double divided by 1e9.
    x = np.array(["1969-12-31T23:59:59.876543211", "2020-01-01T00:00:00.123456789",
                  "2020-01-01T00:00:01", "2020-01-01T00:00:05"], dtype="datetime64[ns]")
    counts = x.astype(np.int64).tolist()
    curve = spline_report.Curve(x, [0.0, 1.0, 0.0, 2.0], method="linear")
    assert curve.x.tolist() == [float(Fraction(count, 10**9)) for count in counts]


def test_dates_are_read_as_the_program_reads_them(tmp_path):
    texts = ["1969-12-31T23:59:59.9", "2020-01-01T00:00:00.123456789", "2020-01-02",
             "2020-01-04T06:30:00"]
    path = tmp_path / "dates.csv"
    path.write_text("when,value\n" + "".join(f"{t},{i}\n" for i, t in enumerate(texts)))
    read_x, read_y = spline_report.read_points(path, time=True)
    given = spline_report.Curve(np.array(texts, dtype="datetime64[ns]"), read_y)
    assert given.x.tobytes() == read_x.tobytes()


def test_pandas_times_and_zones():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"when": pd.to_datetime(DAYS), "value": Y})
    curve = spline_report.Curve(frame.when, frame.value)
    assert curve.x.tolist() == [seconds_since_1970(day) for day in DAYS]
    # 13:00 in Paris in January is 12:00 UTC; a zone-aware column is read in UTC too.
    paris = pd.Timestamp("2020-01-03 13:00", tz="Europe/Paris")
    assert bits(curve(paris)) == bits(curve(seconds_since_1970("2020-01-03T12:00:00")))
    aware = spline_report.Curve(frame.when.dt.tz_localize("UTC").dt.tz_convert("Asia/Tokyo"), Y)
    assert aware.x.tobytes() == curve.x.tobytes()
    frame["fit"] = curve(frame.when)
    assert frame.fit.tolist() == Y  # the curve through its own points


def test_nat_is_a_missing_x():
    x = np.array(DAYS, dtype="datetime64[D]")
    x[2] = np.datetime64("NaT")
    with pytest.raises(ValueError, match=r"x\[2\] is missing \(NaT\)"):
        spline_report.Curve(x, Y)


def test_nan_x_gives_nan_and_the_rest_their_values():
    curve = spline_report.Curve([0.0, 1.0, 2.0, 3.0, 4.0], [0.0, 1.0, 0.0, 2.0, 1.0],
                                ends="natural")
    assert np.isnan(curve(np.nan))
    for nu in range(4):
        got = curve([0.5, np.nan, 3.25, np.nan], nu=nu)
        assert np.isnan(got[[1, 3]]).all()
        assert got[[0, 2]].tobytes() == curve([0.5, 3.25], nu=nu).tobytes()
    with pytest.raises(ValueError, match=r"x\[2\] = 5 is outside the points' range \[0, 4\]"):
        curve([np.nan, 1.0, 5.0])  # NaN is no excuse for a refused x after it


def test_the_nan_rule_gives_nan_beyond_the_points():
    x = [0.0, 1.0, 2.0, 3.0, 4.0]
    y = [0.0, 1.0, 0.0, 2.0, 1.0]
    curve = spline_report.Curve(x, y, extrapolate="nan")
    plain = spline_report.Curve(x, y)
    at = np.array([-0.5, 0.0, 1.5, 4.0, 4.5, -np.inf, np.inf])
    got = curve(at)
    assert np.isnan(got[[0, 4, 5, 6]]).all()
    assert got[[1, 2, 3]].tobytes() == plain(at[[1, 2, 3]]).tobytes()
    assert np.isnan(curve(7.0))
    assert np.isnan(curve.integrate(-1.0, 2.0))
    assert curve.integrate(0.5, 3.5) == plain.integrate(0.5, 3.5)
    assert curve.solve(0.5, -10.0, 10.0).tolist() == plain.solve(0.5).tolist()
    assert np.isnan(plain(9.0, extrapolate="nan"))  # as a call's rule too
    assert curve.extrapolate == "nan"
    assert "extrapolate='nan'" in repr(curve)


def test_masked_values_are_missing_values():
    x = np.arange(8.0)
    y = np.ma.array(np.cos(x), mask=[0, 0, 1, 0, 0, 0, 1, 0])
    with pytest.raises(ValueError, match=r"y\[2\] is missing \(masked\): leave such points out"
                                         r" with skip_missing=True"):
        spline_report.Curve(x, y)
    curve = spline_report.Curve(x, y, skip_missing=True)
    keep = ~np.ma.getmaskarray(y)
    assert curve.x.tolist() == x[keep].tolist()
    assert curve.y.tolist() == np.cos(x)[keep].tolist()
    with pytest.raises(ValueError, match=r"x\[1\] is missing \(masked\)"):
        curve(np.ma.array([1.0, 2.0], mask=[0, 1]))
    assert curve(np.ma.array([1.5, 2.5], mask=False)).tolist() == curve([1.5, 2.5]).tolist()


def test_a_missing_value_of_many_series_is_named_by_its_index_in_every_axis():
    # y[7] of an (8, 3) array would be row 7, which is complete: the masked one is row 2 of
    # column 1, and the None of the array of objects row 3 of column 0.
    x = np.arange(8.0)
    values = np.arange(24.0).reshape(8, 3) ** 1.5
    masked = np.ma.array(values, mask=np.zeros(values.shape, dtype=bool))
    masked[2, 1] = np.ma.masked
    with pytest.raises(ValueError, match=r"^y\[2, 1\] is missing \(masked\)"):
        spline_report.Curve(x, masked)
    objects = values.astype(object)
    objects[3, 0] = None
    with pytest.raises(ValueError, match=r"^y\[3, 0\] is missing \(NoneType\)"):
        spline_report.Curve(x, objects)


def test_nullable_pandas_values_with_missing_ones():
    pd = pytest.importorskip("pandas")
    x = pd.array([0, 1, 2, 3, 4], dtype="Int64")
    y = pd.array([1.0, None, 2.0, 0.5, 3.0], dtype="Float64")
    with pytest.raises(ValueError, match=r"^y\[1\] is missing \(NAType\): leave such points out"):
        spline_report.Curve(x, y)
    curve = spline_report.Curve(x, y, skip_missing=True)
    assert curve.x.tolist() == [0.0, 2.0, 3.0, 4.0]
    assert spline_report.smooth(x, y, skip_missing=True, lam=0.1).x.tolist() == [0, 2, 3, 4]


@pytest.mark.parametrize("value", [1e20, -6.62688e17, 1.5e-7 - 1.0e3, 2.5e-300 + 7.0e100])
def test_messages_write_numbers_as_python_does(value):
    curve = spline_report.Curve([0.0, 1.0, 2.0, 3.0], [0.0, 1.0, 0.0, 1.0])
    with pytest.raises(ValueError) as refused:
        curve(value)
    assert str(refused.value) == f"x = {value!r} is outside the points' range [0, 3]"


def test_read_points_takes_the_programs_reading_options(tmp_path):
    path = tmp_path / "weighted.csv"
    path.write_text("x;y;w;s\n1;2,5;0,5;1\n2;n/a;1;1\n3;-1;2;0\n4;0;1;-1\n5;;1;2\n")
    x, y, w = spline_report.read_points(path, columns=("x", "y"), weights="w", missing=["n/a"],
                                        skip_missing=True, decimal_comma=True)
    assert (x.tolist(), y.tolist(), w.tolist()) == ([1, 3, 4], [2.5, -1, 0], [0.5, 2, 1])
    x, y, s = spline_report.read_points(path, columns=(1, 2), slopes=4, missing=["n/a"],
                                        skip_missing=True, decimal_comma=True)
    assert s.tolist() == [1.0, 0.0, -1.0]
    with pytest.raises(ValueError, match=r"weighted.csv:3: y is not a number: 'n/a' \(to leave "
                                         r"out lines with missing values, use skip_missing=True\)"):
        spline_report.read_points(path, columns=(1, 2), decimal_comma=True)
    with pytest.raises(ValueError, match="give weights or slopes, not both"):
        spline_report.read_points(path, weights=3, slopes=4)
    with pytest.raises(TypeError, match="missing must be a sequence of texts"):
        spline_report.read_points(path, missing="n/a")
