"""The names Python takes are the library's tables, as the program's: every method, kind of
ends and rule beyond the points that the program names, Python names too, in the same order,
and each of them makes a curve."""

import os
import re
import shlex
import subprocess

import numpy as np
import pytest

import spline_report


def program_names(program, option):
    """The names the program's refusal of an unknown value of option lists, in its order."""
    emulator = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", ""))
    done = subprocess.run(emulator + [program, option, "?"], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 2, done.stderr
    found = re.search(r"\(the \w+ are (.*)\)$", done.stderr.splitlines()[0])
    assert found, done.stderr
    return [name.split(":")[0] for name in re.split(r", | and ", found.group(1))]


@pytest.mark.parametrize("option,names", [
    ("--method", "methods"),
    ("--ends", "ends_kinds"),
    ("--extrapolate", "extrapolate_rules"),
])
def test_the_names_are_the_programs(program, option, names):
    assert list(getattr(spline_report, names)) == program_names(program, option)


@pytest.mark.parametrize("method", spline_report.methods)
def test_every_method_makes_its_curve(method):
    x = np.array([0.0, 1.0, 2.5, 3.0, 4.0])
    y = np.array([1.0, -1.0, 2.0, 0.5, 0.5])
    dydx = [0.5, -1.0, 0.25, 2.0, 0.0] if method == "hermite" else None
    curve = spline_report.Curve(x, y, method=method, dydx=dydx)
    assert (f"method='{method}'" in repr(curve)) == (method != "spline")
    assert curve(x).tolist() == y.tolist()


def test_an_unknown_name_is_refused_with_every_name():
    with pytest.raises(ValueError) as refused:
        spline_report.Curve([0.0, 1.0], [0.0, 1.0], method="cubic")
    assert str(refused.value).endswith(
        "(the methods are " + ", ".join(f"'{m}'" for m in spline_report.methods[:-1]) +
        f" and '{spline_report.methods[-1]}')")
    with pytest.raises(ValueError, match="the rules are None or 'refuse', True or 'cubic', "):
        spline_report.Curve([0.0, 1.0], [0.0, 1.0], extrapolate="mirror")
