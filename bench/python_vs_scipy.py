#!/usr/bin/python3
"""spline_report's Curve against scipy's CubicSpline with the same ends, on this machine, in
one alternating run: the two take turns, round after round, so that a change of the
machine's load or clock falls on both alike.

  python_vs_scipy.py [--points N] [--values M] [--rounds R] [--ends KIND,...]

For each kind of ends (natural, not-a-knot, clamped and periodic by default), it times
building the curve through N points (default 10^6) on a jittered grid, and evaluating it at
M x (default 10^7), sorted and in random order, on one thread. It prints a table of the
median wall time of each side over the rounds and their ratio (spline_report's time over
scipy's), with the targets: building at most 0.25x, evaluating at most 0.5x, and the floor
of an evaluation that returns a new array (numpy's x * 2.0). A first round, untimed, warms
both up. Both sides get C-contiguous float64 arrays; the times are of the calls alone. Run it with the build's
package on PYTHONPATH (PYTHONPATH=build/python), under the Python that has scipy.
"""

import argparse
import statistics
import sys
import time

import numpy as np
from scipy.interpolate import CubicSpline

import spline_report

TARGETS = {"build": 0.25, "sorted": 0.5, "random": 0.5}


def points(count, ends, rng):
    x = np.cumsum(rng.uniform(0.5, 1.5, count))
    y = np.sin(x / 50.0) * 10.0 + rng.normal(0.0, 0.1, count)
    if ends == "periodic":
        y[-1] = y[0]
    return x, y


def kinds(ends):
    """Ours and scipy's names for the same ends."""
    if ends == "clamped":
        return ("clamped", 0.5, -0.25), ((1, 0.5), (1, -0.25))
    return ends, ends


def timed(call):
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=10**6)
    parser.add_argument("--values", type=int, default=10**7)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--ends", default="natural,not-a-knot,clamped,periodic")
    args = parser.parse_args()
    rng = np.random.default_rng(2026)

    rows = []
    floors = []
    for ends in args.ends.split(","):
        ours_ends, scipy_ends = kinds(ends)
        x, y = points(args.points, ends, rng)
        at_random = rng.uniform(x[0], x[-1], args.values)
        at_sorted = np.sort(at_random)
        times = {(side, task): [] for side in ("ours", "scipy")
                 for task in ("build", "sorted", "random")}
        floor = []
        for round_number in range(args.rounds + 1):  # the first round warms up, untimed
            t, ours = timed(lambda: spline_report.Curve(x, y, ends=ours_ends))
            times["ours", "build"].append(t)
            t, theirs = timed(lambda: CubicSpline(x, y, bc_type=scipy_ends))
            times["scipy", "build"].append(t)
            for task, at in (("sorted", at_sorted), ("random", at_random)):
                t, mine = timed(lambda: ours(at))
                times["ours", task].append(t)
                t, other = timed(lambda: theirs(at))
                times["scipy", task].append(t)
                del mine, other
            if round_number == 0:
                # Not a check of the curve (the tests do that), only that both do the work.
                for key in times:
                    times[key].clear()
                check = at_random[::9973]
                if not np.allclose(ours(check), theirs(check), rtol=1e-9, atol=1e-9):
                    sys.exit(f"python_vs_scipy: the two curves differ ({ends})")
            else:
                # What no evaluation can beat: a new array of M doubles, each written once
                # from one read of x (the kernel clears every fresh page first).
                floor.append(timed(lambda: at_sorted * 2.0)[0])
        for task in ("build", "sorted", "random"):
            ours_s = statistics.median(times["ours", task])
            scipy_s = statistics.median(times["scipy", task])
            rows.append((ends, task, ours_s, scipy_s, ours_s / scipy_s))
        floors.append((ends, statistics.median(floor)))

    print(f"spline_report {spline_report.__version__} against scipy "
          f"{__import__('scipy').__version__}, numpy {np.__version__}, Python "
          f"{sys.version.split()[0]}: {args.points} points, {args.values} x, median of "
          f"{args.rounds} alternating rounds, one thread")
    print()
    print("| ends | task | spline_report (s) | scipy CubicSpline (s) | ratio | target |")
    print("| --- | --- | ---: | ---: | ---: | --- |")
    for ends, task, ours_s, scipy_s, ratio in rows:
        verdict = "met" if ratio <= TARGETS[task] else "not met"
        what = f"build, {args.points} points" if task == "build" else f"{task} x"
        print(f"| {ends} | {what} | {ours_s:.4f} | {scipy_s:.4f} | {ratio:.3f} | "
              f"<= {TARGETS[task]} {verdict} |")
    print()
    for ends, seconds in floors:
        print(f"floor ({ends}): numpy's x * 2.0 into a new array of {args.values} doubles, "
              f"{seconds:.4f} s")


if __name__ == "__main__":
    main()
