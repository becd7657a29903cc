#!/usr/bin/python3
"""spline_report's Curve against scipy's CubicSpline with the same ends, on this machine, in
one alternating run: the two take turns, round after round, so that a change of the
machine's load or clock falls on both alike.

  python_vs_scipy.py [--points N] [--values M] [--rounds R] [--ends KIND,...]
                     [--series S] [--series-points P] [--batch-only]

For each kind of ends (natural, not-a-knot, clamped and periodic by default), it times
building the curve through N points (default 10^6) on a jittered grid, and evaluating it at
M x (default 10^7), sorted and in random order, with the default threads (one a processor;
scipy has one). It prints a table of the median wall time of each side over the rounds and
their ratio (spline_report's time over scipy's), with the targets: building at most 0.25x,
evaluating at most 0.4x, and the floor
of an evaluation that returns a new array (numpy's x * 2.0). A first round, untimed, warms
both up.

Then a batch: S series (default 10^4) of P points (default 100) over one x, built in one
call, Curve(x, Y) against CubicSpline(x, Y, axis=0), natural ends, by default (one thread a
processor; scipy has one) and with threads=1, and both evaluated at P sorted x, and a tenth
of the series at 100 P sorted x, with the same alternating rounds; the targets are a build
and evaluations faster than scipy's (a ratio below 1) by default.
--batch-only runs the batch alone. Both sides get C-contiguous float64 arrays; the times are of the calls alone. Run it with the build's
package on PYTHONPATH (PYTHONPATH=build/python), under the Python that has scipy.
"""

import argparse
import statistics
import sys
import time

import numpy as np
from scipy.interpolate import CubicSpline

import spline_report

TARGETS = {"build": 0.25, "sorted": 0.4, "random": 0.4}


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


def batch(args, rng):
    """The batch's rows: (task, ours, scipy, ratio), medians of the alternating rounds."""
    x = np.cumsum(rng.uniform(0.5, 1.5, args.series_points))
    wide = rng.normal(0.0, 1.0, (args.series_points, args.series)) + np.sin(x / 7.0)[:, None]
    at = np.sort(rng.uniform(x[0], x[-1], args.series_points))
    # Many x, 100 a point, on a tenth of the series: ten times the first evaluation's answers.
    tenth = np.ascontiguousarray(wide[:, : max(1, args.series // 10)])
    many = np.sort(rng.uniform(x[0], x[-1], 100 * args.series_points))
    tasks = ("build", "build, threads=1", "evaluate", "evaluate, many x")
    times = {(side, task): [] for side in ("ours", "scipy") for task in tasks}
    for round_number in range(args.rounds + 1):
        t, ours = timed(lambda: spline_report.Curve(x, wide, ends="natural"))
        times["ours", "build"].append(t)
        t, theirs = timed(lambda: CubicSpline(x, wide, bc_type="natural"))
        times["scipy", "build"].append(t)
        t, _ = timed(lambda: spline_report.Curve(x, wide, ends="natural", threads=1))
        times["ours", "build, threads=1"].append(t)
        times["scipy", "build, threads=1"].append(times["scipy", "build"][-1])
        t, mine = timed(lambda: ours(at))
        times["ours", "evaluate"].append(t)
        t, other = timed(lambda: theirs(at))
        times["scipy", "evaluate"].append(t)
        ours_tenth = spline_report.Curve(x, tenth, ends="natural")
        theirs_tenth = CubicSpline(x, tenth, bc_type="natural")
        t, mine_many = timed(lambda: ours_tenth(many))
        times["ours", "evaluate, many x"].append(t)
        t, other_many = timed(lambda: theirs_tenth(many))
        times["scipy", "evaluate, many x"].append(t)
        if round_number == 0:
            for key in times:
                times[key].clear()
            # Not a check of the curves (the tests do that), only that both do the work.
            if not (np.allclose(mine, other, rtol=1e-9, atol=1e-9)
                    and np.allclose(mine_many, other_many, rtol=1e-9, atol=1e-9)):
                sys.exit("python_vs_scipy: the two batches differ")
        del mine_many, other_many
    rows = []
    for task in tasks:
        ours_s = statistics.median(times["ours", task])
        scipy_s = statistics.median(times["scipy", task])
        rows.append((task, ours_s, scipy_s, ours_s / scipy_s))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=10**6)
    parser.add_argument("--values", type=int, default=10**7)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--ends", default="natural,not-a-knot,clamped,periodic")
    parser.add_argument("--series", type=int, default=10**4)
    parser.add_argument("--series-points", type=int, default=100)
    parser.add_argument("--batch-only", action="store_true")
    args = parser.parse_args()
    rng = np.random.default_rng(2026)
    if args.batch_only:
        args.ends = ""

    rows = []
    floors = []
    for ends in filter(None, args.ends.split(",")):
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

    sizes = "" if args.batch_only else f"{args.points} points, {args.values} x, "
    print(f"spline_report {spline_report.__version__} against scipy "
          f"{__import__('scipy').__version__}, numpy {np.__version__}, Python "
          f"{sys.version.split()[0]}: {sizes}median of "
          f"{args.rounds} alternating rounds, every processor unless said (scipy has one thread)")
    batch_rows = batch(args, rng)
    print()
    print(f"A batch of {args.series} series of {args.series_points} points over one x, "
          f"natural ends, evaluated at {args.series_points} sorted x (many x: "
          f"{max(1, args.series // 10)} series at {100 * args.series_points} sorted x), "
          f"every processor unless said (scipy has one thread):")
    print()
    print("| task | spline_report (s) | scipy CubicSpline (s) | ratio | target |")
    print("| --- | ---: | ---: | ---: | --- |")
    for task, ours_s, scipy_s, ratio in batch_rows:
        target = "none" if task == "build, threads=1" else "< 1 " + ("met" if ratio < 1 else "not met")
        print(f"| {task} | {ours_s:.4f} | {scipy_s:.4f} | {ratio:.3f} | {target} |")
    if not rows:
        return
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
