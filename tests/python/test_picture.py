"""A curve that is a notebook cell's value shows as its picture: _repr_svg_ is the program's
--plot picture of the same curve, byte for byte but for the title (for a smoothing fit,
with its data marked, not its fitted values)."""

import subprocess
import sys
import xml.etree.ElementTree as ElementTree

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
