#!/usr/bin/python3
"""spline_report.dask against scipy's batched CubicSpline in the same Dask graph, on a
distributed.LocalCluster of 1, 2 and 4 worker processes (one thread each, on 127.0.0.1), in
one alternating run: the two take turns, round after round, so that a change of the
machine's load falls on both alike.

  dask_vs_scipy.py [--series S] [--points N] [--block B] [--rounds R] [--workers 1,2,4]
                   [--method spline|pchip]

The graph makes S series (default 10^5) of N points (default 1000: 10^8 points in all) over
one jittered x, B series a block (default 2000), each block drawn by its task from its own
seed, so that no data crosses to the workers; each side fits every series with not-a-knot
ends (or, with --method pchip, the pchip curve, spline_report's from y in four chunks along
x, against PchipInterpolator) and evaluates it at N x, and the graph sums each block's answers (the sum comes back,
not the 10^8 values). The time of the graph that only draws and sums the data is measured
too and taken off both sides. It prints, for each cluster, the median wall time of each
side over the rounds, its throughput (series a second, per worker) and the ratios, with the
targets: per worker at least 2x scipy's throughput, and 4 workers at least 3x one (a
missed target is printed; the exit status is 1 only when spline_report's answers differ
between the clusters or from scipy's beyond rounding). Run it
with the build's package on PYTHONPATH (PYTHONPATH=build/python), under the Python that has
scipy and distributed (/usr/bin/python3 on Debian).
"""

import argparse
import os
import statistics
import sys
import time

import numpy as np

TARGET_PER_WORKER = 2.0
TARGET_SCALING = 3.0


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--series", type=int, default=100_000)
    parser.add_argument("--points", type=int, default=1000)
    parser.add_argument("--block", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--method", choices=["spline", "pchip"], default="spline",
                        help="spline: not-a-knot ends against CubicSpline; pchip: against "
                             "PchipInterpolator, the y chunked along x too")
    return parser.parse_args()


def graphs(series, points, block, method):
    """The three graphs: draw only, spline_report, scipy; each a dask scalar."""
    import dask.array as da
    from scipy.interpolate import CubicSpline, PchipInterpolator

    import spline_report.dask as srd

    x = np.cumsum(np.random.default_rng(0).uniform(0.5, 1.5, points))
    at = np.linspace(x[0], x[-1], points)
    blocks = -(-series // block)

    def draw(block_id=None):
        rows = min(block, series - block_id[0] * block)
        rng = np.random.default_rng(1000 + block_id[0])
        return rng.standard_normal((rows, points))

    sizes = tuple(min(block, series - k * block) for k in range(blocks))
    y = da.map_blocks(draw, chunks=(sizes, (points,)), dtype=np.float64)

    def scipy_block(b):
        if method == "pchip":
            return PchipInterpolator(x, b, axis=1)(at)
        return CubicSpline(x, b, axis=1, bc_type="not-a-knot")(at)

    if method == "pchip":
        # Along x in four chunks: each answered from its own points and a halo.
        ours = srd.evaluate(y.rechunk({1: -(-points // 4)}), x, at, axis=1, method="pchip")
    else:
        ours = srd.evaluate(y, x, at, axis=1, ends="not-a-knot")
    theirs = y.map_blocks(scipy_block, dtype=np.float64)
    return {"draw": y.sum(), "spline_report": ours.sum(), "scipy": theirs.sum()}


def main():
    import distributed

    args = arguments()
    counts = [int(w) for w in args.workers.split(",")]
    lazy = graphs(args.series, args.points, args.block, args.method)
    print(f"{args.method}: {args.series} series of {args.points} points, {args.block} a block, "
          f"{args.rounds} rounds; load average before: {os.getloadavg()[0]:.1f} "
          f"({os.cpu_count()} processors)")
    results = {}
    sums = {}
    for workers in counts:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None,
                                      silence_logs=50) as cluster, \
                distributed.Client(cluster) as client:
            client.compute(lazy["draw"]).result()  # warm: imports and the first allocations
            client.compute(lazy["spline_report"]).result()
            client.compute(lazy["scipy"]).result()
            times = {name: [] for name in lazy}
            for _ in range(args.rounds):
                for name in ("draw", "spline_report", "scipy"):
                    start = time.perf_counter()
                    sums[workers, name] = client.compute(lazy[name]).result()
                    times[name].append(time.perf_counter() - start)
            results[workers] = {name: statistics.median(t) for name, t in times.items()}
    print(f"load average after: {os.getloadavg()[0]:.1f}")
    print()
    print("| workers | drawing the data (s) | spline_report (s) | scipy (s) | spline_report series/s"
          " a worker | scipy series/s a worker | ratio | speed-up over 1 worker |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    failed = []
    one = None
    for workers, t in results.items():
        ours = t["spline_report"] - t["draw"]
        theirs = t["scipy"] - t["draw"]
        ours_rate = args.series / ours / workers
        theirs_rate = args.series / theirs / workers
        ratio = ours_rate / theirs_rate
        if workers == 1:
            one = ours
        speedup = "" if one is None else f"{one / ours:.2f}x"
        print(f"| {workers} | {t['draw']:.2f} | {t['spline_report']:.2f} | {t['scipy']:.2f} | "
              f"{ours_rate:,.0f} | {theirs_rate:,.0f} | {ratio:.2f}x | {speedup} |")
        if ratio < TARGET_PER_WORKER:
            failed.append(f"{workers} workers: {ratio:.2f}x scipy's throughput, under "
                          f"{TARGET_PER_WORKER}x")
        if workers == 4 and one is not None and one / ours < TARGET_SCALING:
            failed.append(f"4 workers: {one / ours:.2f}x one, under {TARGET_SCALING}x")
    print()
    print("targets: per worker >= 2x scipy's throughput; 4 workers >= 3x one")
    for line in failed:
        print(f"missed: {line}")
    # The two sides did the same work, and spline_report's answers have the same bits on
    # every cluster.
    ours = {sums[w, "spline_report"] for w in counts}
    theirs = [sums[w, "scipy"] for w in counts]
    if len(ours) != 1:
        return f"dask_vs_scipy: spline_report's sums differ between the clusters: {ours}"
    total = next(iter(ours))
    if not all(abs(total - t) <= 1e-9 * args.series * args.points for t in theirs):
        return f"dask_vs_scipy: the two sums differ: {total!r} and {theirs}"
    print(f"spline_report's sum of the answers, the same bits on {args.workers} workers: "
          f"{total!r} (scipy's: {theirs[0]!r})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
