"""A curve that is a notebook cell's value shows as its picture: _repr_svg_ is the program's
--plot picture of the same curve (the same map, the same Bézier segments)."""

import re
import subprocess
import xml.etree.ElementTree as ElementTree

import spline_report
from conftest import write_points

SVG = "{http://www.w3.org/2000/svg}"


def curve_path(text):
    root = ElementTree.fromstring(text)  # parses as XML, or the test fails
    assert root.tag == SVG + "svg"
    paths = [p for p in root.iter(SVG + "path") if p.get("id") == "curve"]
    assert len(paths) == 1
    return paths[0].get("d")


def test_the_notebook_picture_is_the_programs(tmp_path, program):
    x = [0.0, 0.5, 2.0, 3.25, 4.0, 6.5]
    y = [1.0, -2.0, 0.25, 3.0, 2.5, -1.0]
    points = tmp_path / "points.txt"
    picture = tmp_path / "curve.svg"
    write_points(points, x, y)
    for ends in ("straight-last", "natural"):
        args = ["--ends", ends] if ends != "straight-last" else []
        done = subprocess.run([program, *args, "--plot", str(picture), str(points)],
                              capture_output=True, text=True, check=False)
        assert done.returncode == 0, done.stderr
        ours = curve_path(spline_report.Curve(x, y, ends=ends)._repr_svg_())
        theirs = curve_path(picture.read_text(encoding="utf-8"))
        # One move and then one cubic Bézier a segment, at the same pixels.
        assert ours.count("C") == len(x) - 1
        assert ours == theirs
    smooth = spline_report.smooth(x, y, lam=0.5)
    assert re.search(r" C", curve_path(smooth._repr_svg_()))
