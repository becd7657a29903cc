"""pip install --no-build-isolation of the source tree, offline, into a folder of its own:
the installed package has its type hints and gives the bits of the build tree's module."""

import importlib.util
import os
import shutil
import subprocess
import sys

import pytest

import spline_report
from conftest import bits

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@pytest.mark.skipif(importlib.util.find_spec("pip") is None, reason="no pip (python3-pip)")
def test_pip_installs_the_module_offline(tmp_path):
    target = tmp_path / "site"
    env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="4", PIP_NO_INPUT="1")
    env.pop("PYTHONPATH", None)
    done = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-index",
         "--no-deps", "--no-cache-dir", "--target", str(target), SOURCE],
        capture_output=True, text=True, env=env, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    package = target / "spline_report"
    names = {path.name for path in package.iterdir()}
    assert {"__init__.py", "__init__.pyi", "py.typed", "dask.py"} <= names
    assert [name for name in names if name.startswith("_core.") and name.endswith(".so")]
    # The installed module, alone on the path, against the build tree's.
    probe = ("import spline_report, sys; "
             "c = spline_report.Curve([0.0, 1.0, 2.5, 3.0, 4.5], [1.0, -1.0, 2.0, 0.5, 3.0], "
             "ends='not-a-knot'); print(spline_report.__file__); "
             "print(repr(c(1.75)), repr(c.integrate(0.25, 4.0)), repr(c(2.0, nu=2)))")
    ran = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                         env=dict(env, PYTHONPATH=str(target)), cwd=tmp_path, check=True)
    where, numbers = ran.stdout.splitlines()
    assert where.startswith(str(package))
    mine = spline_report.Curve([0.0, 1.0, 2.5, 3.0, 4.5], [1.0, -1.0, 2.0, 0.5, 3.0],
                               ends="not-a-knot")
    expected = [mine(1.75), mine.integrate(0.25, 4.0), mine(2.0, nu=2)]
    assert [bits(float(v)) for v in numbers.split()] == [bits(v) for v in expected]


@pytest.mark.skipif(shutil.which("nm") is None, reason="no nm (binutils)")
def test_the_module_exports_its_entry_alone():
    # The library's objects are linked in with their symbols kept inside (--exclude-libs):
    # nothing of spline::, input:: or the program is reachable from outside the module.
    listed = subprocess.run(["nm", "-D", "--defined-only", "-C", spline_report._core.__file__],
                            capture_output=True, text=True, check=True).stdout
    names = [line.split(maxsplit=2)[-1] for line in listed.splitlines() if line.strip()]
    assert "PyInit__core" in names
    assert not [name for name in names if "spline::" in name or "input::" in name]


def test_the_binding_includes_no_arithmetic_of_the_curve():
    # core.cpp converts and calls: of the project's headers it includes only the library's
    # public face, the reader's, the thread split, how a message writes a byte, the guard
    # of IEEE's modes around the reader and the check of a date form, none with the curve's
    # arithmetic.
    with open(os.path.join(SOURCE, "python", "core.cpp"), encoding="utf-8") as source:
        included = [line.split('"')[1] for line in source if line.startswith('#include "')]
    assert included and set(included) <= {
        "input/read_points.hpp", "input/read_series.hpp", "platform/escape.hpp", "plot/time_axis.hpp",
        "platform/floating_point.hpp", "platform/time_format.hpp",
        "platform/parallel.hpp", "platform/resources.hpp", "spline/batch.hpp", "spline/curve.hpp",
        "spline/names.hpp",
        "spline/smoothing.hpp", "spline/svg.hpp", "spline/ties.hpp"}
