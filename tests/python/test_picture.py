"""A curve that is a notebook cell's value shows as its picture: _repr_svg_ is the program's
--plot picture of the same curve, byte for byte but for the title (for a smoothing fit,
with its data marked, not its fitted values)."""

import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pytest

import spline_report
from conftest import write_points

SVG = "{http://www.w3.org/2000/svg}"
X = [0.0, 0.5, 2.0, 3.25, 4.0, 6.5]
Y = [1.0, -2.0, 0.25, 3.0, 2.5, -1.0]


def programs_picture(program, folder, args):
    write_points(folder / "points.txt", X, Y)
    done = subprocess.run([program, *args, "--plot", "curve.svg", "points.txt"], cwd=folder,
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    text = (folder / "curve.svg").read_text(encoding="utf-8")
    assert text.count("points.txt") == 2  # the title, and its heading
    return text.replace("points.txt", "spline_report.Curve")


def test_the_notebook_picture_is_the_programs(tmp_path, program):
    cases = [
        ([], spline_report.Curve(X, Y)),
        (["--ends", "natural"], spline_report.Curve(X, Y, ends="natural")),
        (["--smooth", "lambda=0.5"], spline_report.smooth(X, Y, lam=0.5)),
    ]
    for args, curve in cases:
        ours = curve._repr_svg_()
        root = ElementTree.fromstring(ours)  # parses as XML, or the test fails
        assert root.tag == SVG + "svg"
        # One move and then one cubic Bezier a segment.
        path = [p for p in root.iter(SVG + "path") if p.get("id") == "curve"]
        assert len(path) == 1 and path[0].get("d").count("C") == len(X) - 1
        assert ours == programs_picture(program, tmp_path, args), args


# A notebook shows the picture of any curve it holds: of one equal but for rounding, or
# constant at the least or the greatest doubles, too. Each is made in a process of its own,
# which must end within a minute in a limited address space (the tick loop of the axes did
# neither before), and is the constant's picture: the y axis a tenth of the middle value to
# either side, 1 about a value among the least doubles (the ranges by Python's floats).
NEAR = 0.30000000000000004  # 0.3 and the next double up
PICTURE = """
import sys, resource, xml.etree.ElementTree as ElementTree
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
import pytest

import spline_report
curve = spline_report.Curve([0.0, 1.0, 2.0, 3.0], [float(v) for v in sys.argv[1:]])
root = ElementTree.fromstring(curve._repr_svg_())
area = root.find("{http://www.w3.org/2000/svg}metadata")[0]
print(repr(float(area.get("y-low"))), repr(float(area.get("y-high"))))
"""


def test_the_notebook_picture_of_a_curve_equal_but_for_rounding_ends():
    middle = 0.3 + (NEAR - 0.3) / 2
    cases = [
        ([0.3, NEAR, 0.3, NEAR], (middle - middle / 10, middle + middle / 10)),
        ([5e-324] * 4, (-1.0, 1.0)),
        ([1.7e308] * 4, (1.7e308 - 1.7e307, sys.float_info.max)),
    ]
    for y, (low, high) in cases:
        done = subprocess.run([sys.executable, "-c", PICTURE, *map(repr, y)], capture_output=True,
                              text=True, timeout=60, check=False)
        assert done.returncode == 0, done.stderr
        assert done.stdout.split() == [repr(low), repr(high)], y


# to_svg takes the picture's options as the program's options take them: the same picture,
# byte for byte, as --title, --x-label, --y-label, --log-x and --log-y draw (the y of these
# points are above 0 for the log axis), markup escaped.
def test_to_svg_is_the_programs_picture_with_its_options(tmp_path, program):
    x = [1.0, 2.0, 4.0, 8.0, 16.0]
    y = [3.0, 40.0, 150.0, 90.0, 7.0]
    write_points(tmp_path / "points.txt", x, y)
    odd = "<&\"'"
    done = subprocess.run([program, "--title", "T " + odd, "--x-label", odd, "--y-label", "Y",
                           "--log-x", "--log-y", "--plot", "curve.svg", "points.txt"],
                          cwd=tmp_path, capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    ours = spline_report.Curve(x, y).to_svg(title="T " + odd, x_label=odd, y_label="Y",
                                            log_x=True, log_y=True)
    assert ours == (tmp_path / "curve.svg").read_text(encoding="utf-8")
    assert "&lt;&amp;&quot;'" in ours
    root = ElementTree.fromstring(ours)
    assert root.find(f"{SVG}metadata")[0].get("y-scale") == "log"


# A notebook's picture names its axes as the curve was built: the names of pandas Series,
# x and y otherwise; to_svg's labels instead of them; a log axis through 0 is refused.
def test_the_picture_names_its_axes_as_the_curve_was_built():
    pandas = pytest.importorskip("pandas")
    hours = pandas.Series([0.0, 1.0, 2.0, 3.0], name="hour")
    degrees = pandas.Series([7.5, 8.0, 6.0, 9.5], name="temperature")
    for curve in (spline_report.Curve(hours, degrees), spline_report.smooth(hours, degrees)):
        root = ElementTree.fromstring(curve._repr_svg_())
        texts = {t.get("id"): t.text for t in root.iter(f"{SVG}text") if t.get("id")}
        assert (texts["x-title"], texts["y-title"]) == ("hour", "temperature")
        root = ElementTree.fromstring(curve.to_svg(x_label="h", y_label="C"))
        texts = {t.get("id"): t.text for t in root.iter(f"{SVG}text") if t.get("id")}
        assert (texts["x-title"], texts["y-title"]) == ("h", "C")
    plain = ElementTree.fromstring(spline_report.Curve(X, Y)._repr_svg_())
    texts = {t.get("id"): t.text for t in plain.iter(f"{SVG}text") if t.get("id")}
    assert (texts["x-title"], texts["y-title"]) == ("x", "y")
    with pytest.raises(ValueError, match="log y axis has no place for -2"):
        spline_report.Curve(X, Y, method="linear").to_svg(log_y=True)


# The program's picture names its axes after the header's names of the columns of x and y:
# a file of two fields, those --columns chooses (by number or name), two joined by +, x and
# y without a header; --x-label and --y-label instead of them.
def test_the_programs_axes_are_named_after_the_header(tmp_path, program):
    (tmp_path / "named.csv").write_text(
        "hour,temperature,wind\n0,7.5,3\n1,8.0,4\n2,6.0,2\n3,9.5,5\n", encoding="ascii")
    (tmp_path / "two.csv").write_text("hour,temperature\n0,7.5\n1,8.0\n2,6.0\n3,9.5\n",
                                      encoding="ascii")
    (tmp_path / "joined.csv").write_text(
        "date,time,temp\n2020-01-15,06:00,3.5\n2020-01-15,12:00,7\n2020-01-15,18:00,5.5\n"
        "2020-01-16,00:00,2\n", encoding="ascii")
    write_points(tmp_path / "plain.txt", X, Y)
    cases = [
        (["two.csv"], ("hour", "temperature")),
        (["--columns", "1,3", "named.csv"], ("hour", "wind")),
        (["--sort", "--columns", "wind,temperature", "named.csv"], ("wind", "temperature")),
        (["--time", "--columns", "date+time,temp", "joined.csv"], ("date+time", "temp")),
        (["plain.txt"], ("x", "y")),
        (["--x-label", "h", "--y-label", "<&\"'", "two.csv"], ("h", "<&\"'")),
    ]
    for args, titles in cases:
        done = subprocess.run([program, *args, "--plot", "curve.svg"], cwd=tmp_path,
                              capture_output=True, text=True, check=False)
        assert done.returncode == 0, (args, done.stderr)
        root = ElementTree.parse(tmp_path / "curve.svg").getroot()
        texts = {t.get("id"): t.text for t in root.iter(f"{SVG}text") if t.get("id")}
        assert (texts["x-title"], texts["y-title"]) == titles, args


# A curve built from dates (pandas' Timestamps, numpy's datetime64) draws a date axis, as
# the program's --time picture of the same points does, ticks on the calendar, its x axis
# named after the Series; a curve of the same x as plain seconds keeps a numeric axis.
def test_a_curve_of_dates_draws_the_programs_date_axis(tmp_path, program):
    pandas = pytest.importorskip("pandas")
    import numpy

    months = pandas.date_range("2020-01-01", periods=24, freq="MS")
    sales = [float(v) for v in numpy.arange(24) % 5]
    lines = ["month,sales"] + [f"{m:%Y-%m-%d},{v}" for m, v in zip(months, sales)]
    (tmp_path / "sales.csv").write_text("\n".join(lines) + "\n", encoding="ascii")
    done = subprocess.run([program, "--time", "--plot", "curve.svg", "sales.csv"], cwd=tmp_path,
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    programs = (tmp_path / "curve.svg").read_text(encoding="utf-8")
    programs = programs.replace("sales.csv", "spline_report.Curve")
    x = pandas.Series(months, name="month")
    y = pandas.Series(sales, name="sales")
    seconds = months.values.astype("datetime64[s]")
    for curve, x_title in ((spline_report.Curve(x, y), "month"),
                           (spline_report.Curve(seconds, y), "x")):
        ours = curve._repr_svg_()
        root = ElementTree.fromstring(ours)
        labels = [t.text for t in root.iter(f"{SVG}text") if t.get("class") == "x-label"]
        # Every sixth month from the first (pandas' month starts), as the year and month.
        assert labels == list(pandas.date_range(months[0], months[-1], freq="6MS")
                              .strftime("%Y-%m"))
        texts = {t.get("id"): t.text for t in root.iter(f"{SVG}text") if t.get("id")}
        assert (texts["x-title"], texts["y-title"]) == (x_title, "sales")
    # The Series' curve is the program's picture, byte for byte.
    assert spline_report.Curve(x, y)._repr_svg_() == programs
    plain = spline_report.Curve(numpy.asarray(seconds, dtype="int64").astype(float), sales)
    root = ElementTree.fromstring(plain._repr_svg_())
    labels = [t.text for t in root.iter(f"{SVG}text") if t.get("class") == "x-label"]
    assert labels and not any("-" in label[1:] for label in labels), labels


def test_a_curve_of_dates_has_no_log_x_axis():
    # As the program refuses --log-x with --time: a log axis of seconds since 1970 is no
    # reading of dates (it drew one, its calendar ticks unevenly apart).
    import numpy

    months = numpy.arange("2020-01", "2022-01", dtype="datetime64[M]").astype("datetime64[s]")
    curve = spline_report.Curve(months, [float(v) for v in numpy.arange(24) % 5])
    with pytest.raises(ValueError, match=r"^to_svg: log_x does not go with a curve of dates: a "
                                         r"date or a time has no log axis$"):
        curve.to_svg(log_x=True)
    assert "y-scale=\"log\"" in spline_report.Curve(months, numpy.arange(24) + 1.0).to_svg(
        log_y=True)
