"""The module's answers in a process whose floating-point modes are not IEEE's defaults: a
shared library built with -ffast-math, once loaded, turns flush-to-zero and
denormals-are-zero on for the process (GCC links crtfastmath.o into it, whose constructor
sets them), as importing some packages does; and a caller may set another rounding mode.
The answers stay the program's bits, and the process's modes are as it set them after each
call.

Each run is a process of its own, so that the modes it sets reach no other test."""

import json
import os
import platform
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import bits, write_points

SUBNORMAL_Y = [1e-310, 3e-310, 2e-310, 5e-310, 4e-310, 1e-310]

# The library built with -ffast-math: its constructor (crtfastmath.o) sets the flushing modes;
# its functions tell the modes and set the rounding mode.
FAST_MATH_C = r"""
#include <fenv.h>
unsigned long long control(void) {
#if defined(__x86_64__)
    return __builtin_ia32_stmxcsr() & 0xffc0u;
#elif defined(__aarch64__)
    unsigned long long value;
    __asm__ volatile("mrs %0, fpcr" : "=r"(value));
    return value;
#endif
}
int flushing(void) {
#if defined(__x86_64__)
    return (control() & 0x8040u) == 0x8040u;
#elif defined(__aarch64__)
    return (control() >> 24) & 1u;
#endif
}
int round_upward(void) { return fesetround(FE_UPWARD); }
int round_downward(void) { return fesetround(FE_DOWNWARD); }
"""

# Run in the child: the answers in the default modes, then with the library loaded
# (flushing), then rounding upward and downward as well; the modes after each set of calls.
CHILD = textwrap.dedent(r"""
    import ctypes, hashlib, json, struct, sys
    import numpy as np
    import spline_report

    library_path, points_path = sys.argv[1], sys.argv[2]
    X = [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]
    Y = [1e-310, 3e-310, 2e-310, 5e-310, 4e-310, 1e-310]
    NORMAL_Y = [2.0, 0.1, -1.3, 1.7, 2.2, 10.0]
    AT = np.array([0.5, 1.75, 2.5, 3.125, 4.9])
    MANY = np.linspace(0.0, 5.0, 400001)  # made once, in the default modes

    def bits(values):
        return [struct.unpack("<Q", struct.pack("<d", float(v)))[0] for v in values]

    def answers():
        out = []
        for y in (Y, NORMAL_Y):
            for how in ({}, {"ends": "natural"}, {"method": "pchip"}, {"method": "akima"}):
                curve = spline_report.Curve(X, y, **how)
                out += bits(curve.c.ravel())
                out += bits([curve(0.5), curve(0.5, nu=1), curve.integrate(0.5, 4.9)])
                for nu in (0, 1, 2, 3):
                    out += bits(curve(AT, nu=nu))
                many = curve(MANY, threads=4)
                out.append(int(hashlib.sha256(many.tobytes()).hexdigest(), 16))
                out += bits(curve(np.array([-1.0, 7.0]), extrapolate="linear"))
                out += bits(curve.solve(y[2]))
                out += bits(curve.extrema()[0])
            fit = spline_report.smooth(X, y, lam=0.5)
            out += bits([fit.lam, fit.df, fit.rss]) + bits(fit(AT))
        x, y = spline_report.read_points(points_path)
        out += bits(x) + bits(y)
        return out

    result = {"default": answers()}
    tiny = float(sys.argv[3])
    result["flushed_before"] = tiny * 1.0 == 0.0
    library = ctypes.CDLL(library_path)
    library.control.restype = ctypes.c_ulonglong
    result["flushed_after_load"] = tiny * 1.0 == 0.0
    result["flushing"] = library.flushing()
    modes = library.control()
    result["flushing_answers"] = answers()
    result["flushing_modes_kept"] = library.control() == modes
    result["value"] = bits([spline_report.Curve(X, Y)(0.5)])[0]
    for name, set_rounding in (("upward", library.round_upward),
                               ("downward", library.round_downward)):
        assert set_rounding() == 0
        modes = library.control()
        result[name + "_answers"] = answers()
        result[name + "_modes_kept"] = library.control() == modes
    print(json.dumps(result))
""")


@pytest.fixture(scope="module")
def fast_math_library(tmp_path_factory):
    if platform.machine() not in ("x86_64", "aarch64"):
        pytest.skip("the control registers of x86-64 and aarch64 only")
    compiler = shutil.which("gcc") or shutil.which("cc")
    if not compiler:
        pytest.skip("no C compiler to build the -ffast-math library")
    folder = tmp_path_factory.mktemp("fast_math")
    source = folder / "fast_math.c"
    source.write_text(FAST_MATH_C, encoding="ascii")
    library = folder / "libfast_math.so"
    subprocess.run([compiler, "-O2", "-ffast-math", "-shared", "-fPIC", "-o", str(library),
                    str(source)], check=True)
    return library


@pytest.fixture(scope="module")
def child_answers(fast_math_library, tmp_path_factory):
    points = tmp_path_factory.mktemp("points") / "subnormal.csv"
    write_points(points, range(6), SUBNORMAL_Y)
    done = subprocess.run([sys.executable, "-c", CHILD, str(fast_math_library), str(points),
                           "1e-310"], capture_output=True, text=True, check=False,
                          env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_the_library_turns_flushing_on(child_answers):
    # The premise: loading the library really sets the modes, for Python's own arithmetic too.
    assert not child_answers["flushed_before"]
    assert child_answers["flushing"] == 1
    assert child_answers["flushed_after_load"]


@pytest.mark.parametrize("modes", ["flushing", "upward", "downward"])
def test_answers_are_the_default_modes_bits(child_answers, modes):
    default = child_answers["default"]
    answers = child_answers[modes + "_answers"]
    assert len(answers) == len(default) > 400
    different = [i for i, (a, b) in enumerate(zip(answers, default)) if a != b]
    assert not different, f"{len(different)} answers differ, the first at {different[0]}"
    assert child_answers[modes + "_modes_kept"]


def test_subnormal_value_is_the_programs(child_answers, run_program, tmp_path):
    points = tmp_path / "subnormal.csv"
    write_points(points, range(6), SUBNORMAL_Y)
    report = run_program("--exact", "--at", "0.5", "--sections", "evaluation", points)
    printed = float(report["evaluation"][0][2])
    assert bits(printed) == bits(float.fromhex("0x0.02cd44f0139aap-1022"))
    assert child_answers["value"] == int.from_bytes(bits(printed), "little")
