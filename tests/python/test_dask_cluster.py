"""spline_report.dask on a distributed.LocalCluster of worker processes on 127.0.0.1: the
answers on 1, 2 and 4 workers and on threads are one process's bits, and a worker killed by
its pid in the middle of a computation is replaced and the answers are still complete and
the same. Every cluster is started and closed by its test, every wait bounded."""

import os
import signal
import time

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
da = pytest.importorskip("dask.array")
dd = pytest.importorskip("dask.dataframe")
pd = pytest.importorskip("pandas")
import spline_report  # noqa: E402
import spline_report.dask as srd  # noqa: E402

WAIT = 120  # seconds: the longest any one wait may take


def cluster(workers, processes=True, threads=1):
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=threads,
                                    processes=processes, host="127.0.0.1",
                                    dashboard_address=None, protocol="tcp",
                                    silence_logs=50, timeout=WAIT)


def data():
    rng = np.random.default_rng(36)
    x = np.cumsum(rng.uniform(0.1, 2.0, 300))
    y = rng.standard_normal((48, 300)) * rng.choice([1.0, 1e-3, 1e3], (48, 1))
    at = np.sort(rng.uniform(x[0], x[-1], 101))
    groups = np.repeat(np.arange(12), 25)
    frame = pd.DataFrame({"g": groups, "x": np.tile(np.arange(25.0), 12) * 0.75,
                          "y": rng.standard_normal(300)})
    return x, y, at, frame


def answers(client=None):
    """Lazy answers of every kind, computed on client (None: this process, sync)."""
    x, y, at, frame = data()
    chunked = da.from_array(y, chunks=(12, (50, 100, 150)))  # chunks along x: the halo
    whole = da.from_array(y, chunks=(12, 300))
    lazy = [
        srd.evaluate(chunked, x, at, method="pchip"),
        srd.evaluate(chunked, x, at, method="makima", nu=1),
        srd.coefficients(chunked, x, method="akima"),
        srd.evaluate(whole, x, at, ends="not-a-knot"),
        srd.evaluate(whole, x, at, smooth=True),
        srd.frame_evaluate(dd.from_pandas(frame, npartitions=3), "g", "x", "y", grid=40),
        srd.frame_smoothing(dd.from_pandas(frame, npartitions=3), "g", "x", "y"),
    ]
    if client is None:
        import dask

        return dask.compute(*lazy, scheduler="sync")
    futures = client.compute(lazy)
    distributed.wait(futures, timeout=WAIT)
    return client.gather(futures, asynchronous=False)


def one_process():
    """The same answers from the 1-D Curve in this process, series by series."""
    x, y, at, frame = data()
    curves = {m: [spline_report.Curve(x, row, method=m) for row in y]
              for m in ("pchip", "makima", "akima")}
    return [
        np.array([c(at) for c in curves["pchip"]]),
        np.array([c(at, nu=1) for c in curves["makima"]]),
        np.array([c.c for c in curves["akima"]]),
        np.array([spline_report.Curve(x, row, ends="not-a-knot")(at) for row in y]),
        np.array([spline_report.smooth(x, row)(at) for row in y]),
    ]


def same(got, expected):
    for g, e in zip(got[:5], expected[:5]):
        g = np.ascontiguousarray(g, dtype=np.float64)
        assert g.shape == e.shape
        assert np.array_equal(g.view(np.int64), e.view(np.int64))
    for g, e in zip(got[5:], expected[5:]):
        g = g.sort_values(list(g.columns[:2])).reset_index(drop=True)
        e = e.sort_values(list(e.columns[:2])).reset_index(drop=True)
        assert list(g.columns) == list(e.columns)
        for column in g.columns:
            if g[column].dtype == np.float64:
                assert np.array_equal(g[column].to_numpy().view(np.int64),
                                      e[column].to_numpy().view(np.int64)), column
            else:
                assert list(g[column]) == list(e[column]), column


@pytest.fixture(scope="module")
def here():
    """One process's answers: the arrays by the 1-D Curve, the frames by the sync scheduler
    (checked against the program in test_dask.py)."""
    sync = answers()
    expected = one_process()
    same(sync[:5], expected)
    return expected + list(sync[5:])


@pytest.mark.parametrize("workers, processes, threads",
                         [(1, True, 1), (2, True, 1), (4, True, 1), (1, False, 4)])
def test_workers_and_threads_give_one_process_bits(here, workers, processes, threads):
    with cluster(workers, processes, threads) as local, \
            distributed.Client(local, timeout=WAIT) as client:
        if processes:
            pids = set(client.run(os.getpid).values())
            assert len(pids) == workers and os.getpid() not in pids
            # Every worker runs this build of the package (the check of docs/dask.md).
            assert list(client.run(srd.build).values()) == [srd.build()] * workers
        same(answers(client), here)


def test_a_worker_killed_mid_computation_is_replaced_and_the_bits_are_the_same(here):
    x, y, at, _ = data()
    rows = np.tile(y, (4, 1))  # 192 series, 16 blocks of 12

    def slow(block):
        time.sleep(0.25)  # long enough that the kill lands while blocks are still running
        return block

    lazy = srd.evaluate(da.from_array(rows, chunks=(12, (50, 100, 150))).map_blocks(slow), x,
                        at, method="pchip")
    with cluster(2) as local, distributed.Client(local, timeout=WAIT) as client:
        pids = client.run(os.getpid)
        victim = next(iter(pids))
        future = client.compute(lazy)
        deadline = time.monotonic() + WAIT
        while not client.processing().get(victim) and time.monotonic() < deadline:
            time.sleep(0.02)
        assert client.processing().get(victim), "no task reached the worker"
        assert not future.done()
        os.kill(pids[victim], signal.SIGKILL)
        got = future.result(timeout=WAIT)
        # The nanny started another process in the killed one's place.
        client.wait_for_workers(2, timeout=WAIT)
        now = set(client.run(os.getpid).values())
        assert pids[victim] not in now and len(now) == 2
    same([got], [np.tile(here[0], (4, 1))])


def curve_bits(curve):
    return [np.ascontiguousarray(a).tobytes() for a in (curve.x, curve.y, curve.c)]


def test_curves_sent_to_and_returned_from_workers_keep_their_bits():
    x, y, at, frame = data()
    sent = [spline_report.Curve(x, y[0], method="akima", extrapolate="linear"),
            spline_report.Curve(x, y[:4].T, axis=0, ends="not-a-knot"),
            spline_report.Curve(x, y[1], method="hermite", dydx=np.cos(x)),
            spline_report.smooth(x, y[2], df=9.0)]
    beyond = np.append(at, x[-1] + 3.0)
    local = srd.frame_curves(dd.from_pandas(frame, npartitions=3), "g", "x", "y",
                             method="steffen").compute(scheduler="sync")
    with cluster(2) as local_cluster, distributed.Client(local_cluster, timeout=WAIT) as client:
        # Each curve to a worker, called there, and sent back with its answers.
        futures = client.map(lambda c: (c, c(beyond if c.method == "akima" else at),
                                        os.getpid()), sent)
        distributed.wait(futures, timeout=WAIT)
        there = client.gather(futures, asynchronous=False)
        assert {pid for _, _, pid in there} <= set(client.run(os.getpid).values())
        # Curves made on the workers, one a group, returned to this process.
        made = client.compute(srd.frame_curves(dd.from_pandas(frame, npartitions=3), "g", "x",
                                               "y", method="steffen")).result(timeout=WAIT)
    for curve, (back, values, _) in zip(sent, there):
        assert curve_bits(back) == curve_bits(curve)
        mine = curve(beyond if curve.method == "akima" else at)
        assert values.tobytes() == mine.tobytes()
        assert back(at).tobytes() == curve(at).tobytes()
    local = local.set_index("g")["curve"]
    made = made.set_index("g")["curve"]
    assert sorted(made.index) == sorted(local.index) == list(range(12))
    for g in local.index:
        assert curve_bits(made[g]) == curve_bits(local[g])
        assert made[g](np.linspace(0.0, 18.0, 7)).tobytes() == \
            local[g](np.linspace(0.0, 18.0, 7)).tobytes()
