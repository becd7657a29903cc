"""What the tests of the Python module share: the built program, and points written to a file
with digits that read back as their exact doubles.

CTest runs them with SPLINE_REPORT_PROGRAM set to the built spline-report and the built
package on PYTHONPATH (tests/CMakeLists.txt).
"""

import os
import random
import shlex
import struct
import subprocess

import pytest


def bits(value):
    """The 64 bits of a double, so that -0.0 and 0.0 differ and NaN equals itself."""
    return struct.pack("<d", float(value))


def write_points(path, x, y, extra=None):
    """Points as lines "x,y" (and a third field), repr() digits: each reads back exactly."""
    with open(path, "w", encoding="ascii") as out:
        for i, (xi, yi) in enumerate(zip(x, y)):
            fields = [repr(float(xi)), repr(float(yi))]
            if extra is not None:
                fields.append(repr(float(extra[i])))
            out.write(",".join(fields) + "\n")


def sections(text):
    """The program's report as {section: [row fields...]}, without the header lines."""
    found = {}
    for block in text.strip("\n").split("\n\n"):
        lines = block.split("\n")
        name = lines[0]
        skip = 3 if name == "coefficient" else 2
        found[name] = [line.split(",") for line in lines[skip:]]
    return found


def random_points(seed, count, periodic=False):
    """count points with jittered, strictly increasing x and y of several scales."""
    rng = random.Random(seed)
    x = []
    here = rng.uniform(-10.0, 10.0)
    for _ in range(count):
        x.append(here)
        here += rng.uniform(0.05, 3.0)
    y = [rng.uniform(-5.0, 5.0) * rng.choice([1.0, 1e-3, 1e3]) for _ in range(count)]
    if periodic:
        y[-1] = y[0]
    return x, y


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("SPLINE_REPORT_PROGRAM")
    if not path:
        pytest.fail("SPLINE_REPORT_PROGRAM names the built spline-report (CTest sets it)")
    return path


@pytest.fixture
def run_program(program):
    """Runs the program (under SPLINE_REPORT_EMULATOR, if set) and returns its sections."""
    emulator = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", ""))

    def run(*args):
        done = subprocess.run(emulator + [program, *map(str, args)], capture_output=True,
                              text=True, check=False)
        assert done.returncode == 0, done.stderr
        return sections(done.stdout)

    return run
