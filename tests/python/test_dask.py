"""spline_report.dask in one process (dask's synchronous scheduler): the bits of the whole
series in one piece on random chunkings along x for the local methods, the refusal of the
global kinds that names the rechunk, float32 read one series at a time, and the long-form
frames against the program's --exact report of each group's file."""

import pathlib
import random
import tracemalloc

import numpy as np
import pytest
from conftest import bits, random_points, write_points

da = pytest.importorskip("dask.array")
dd = pytest.importorskip("dask.dataframe")
pd = pytest.importorskip("pandas")
import spline_report  # noqa: E402
import spline_report.dask as srd  # noqa: E402

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs"
LOCAL = ["pchip", "akima", "makima", "steffen", "hermite", "linear", "previous", "next"]


def same_bits(got, expected):
    got = np.ascontiguousarray(got, dtype=np.float64)
    expected = np.ascontiguousarray(expected, dtype=np.float64)
    assert got.shape == expected.shape
    differ = np.flatnonzero(got.view(np.int64) != expected.view(np.int64))
    assert differ.size == 0, (
        f"{differ.size} of {got.size} differ, the first at {np.unravel_index(differ[0], got.shape)}:"
        f" {got.flat[differ[0]]!r} != {expected.flat[differ[0]]!r}")


def series(seed, count, points):
    """count series of y over one jittered x, with steps, plateaus and spikes for the slopes'
    sign rules, and slopes for hermite."""
    rng = np.random.default_rng(seed)
    x = np.cumsum(rng.uniform(0.05, 3.0, points)) - 7.0
    y = rng.standard_normal((count, points)) * rng.choice([1.0, 1e-3, 1e3], (count, 1))
    y[:, points // 3: points // 3 + 4] = 2.5  # a plateau: zero secants
    y[0, ::7] = 40.0  # spikes: sign changes
    dydx = rng.standard_normal((count, points))
    return x, y, dydx


def random_chunks(rng, total):
    """A random split of total into chunks, sizes 1 and 2 often (narrower than the halo)."""
    sizes = []
    while sum(sizes) < total:
        sizes.append(min(rng.choice([1, 2, 3, rng.randint(1, total)]), total - sum(sizes)))
    return tuple(sizes)


def whole(x, y, dydx, method, at, nu=0, extrapolate=None):
    return np.array([spline_report.Curve(x, y[i], method=method, extrapolate=extrapolate,
                                         dydx=None if dydx is None else dydx[i])(at, nu=nu)
                     for i in range(y.shape[0])])


@pytest.mark.parametrize("method", LOCAL)
def test_local_methods_on_random_chunkings_are_the_one_piece_bits(method):
    x, y, dydx = series(11, 5, 60)
    slopes = dydx if method == "hermite" else None
    rng = random.Random(method)
    # Every knot, points between them, the ends, and (in random order) beyond them.
    at = np.concatenate([x, (x[:-1] + x[1:]) / 2, [x[0] - 1.5, x[-1] + 2.25]])
    shuffled = at.copy()
    np.random.default_rng(3).shuffle(shuffled)
    for _ in range(12):
        chunks = ((2, 3), random_chunks(rng, x.size))
        yd = da.from_array(y, chunks=chunks)
        sd = None if slopes is None else da.from_array(slopes, chunks=((5,), random_chunks(rng, x.size)))
        for nu in (0, 1, 2):
            got = srd.evaluate(yd, x, at, axis=1, method=method, dydx=sd, nu=nu,
                               extrapolate="cubic").compute(scheduler="sync")
            same_bits(got, whole(x, y, slopes, method, at, nu, "cubic"))
        got = srd.evaluate(yd, x, shuffled, axis=1, method=method, dydx=sd,
                           extrapolate="linear").compute(scheduler="sync")
        same_bits(got, whole(x, y, slopes, method, shuffled, 0, "linear"))
        c = srd.coefficients(yd, x, axis=1, method=method, dydx=sd).compute(scheduler="sync")
        same_bits(c, [spline_report.Curve(x, y[i], method=method,
                                          dydx=None if slopes is None else slopes[i]).c
                      for i in range(y.shape[0])])


def test_the_curve_axis_first_of_three_keeps_the_other_chunks():
    x, y, _ = series(5, 12, 40)
    cube = np.ascontiguousarray(y.T.reshape(40, 3, 4))  # (time, rows, columns)
    at = np.linspace(x[0], x[-1], 17)
    yd = da.from_array(cube, chunks=((9, 1, 30), (2, 1), (4,)))
    got = srd.evaluate(yd, x, at, axis=0, method="makima")
    assert got.shape == (17, 3, 4)
    assert got.chunks[1:] == ((2, 1), (4,))
    expected = whole(x, y, None, "makima", at).T.reshape(17, 3, 4)
    same_bits(got.compute(scheduler="sync"), expected)
    c = srd.coefficients(yd, x, axis=0, method="makima")
    assert c.shape == (4, 39, 3, 4)
    expected = np.array([spline_report.Curve(x, y[i], method="makima").c for i in range(12)])
    same_bits(c.compute(scheduler="sync"), np.moveaxis(expected, 0, -1).reshape(4, 39, 3, 4))


GLOBAL = [
    ({"method": "spline"}, 'method "spline"'),
    ({"method": "spline", "ends": "not-a-knot"}, 'method "spline"'),
    ({"method": "nearest"}, 'method "nearest"'),
    ({"smooth": True}, "the smoothing spline"),
    ({"smooth": {"lam": 0.5}}, "the smoothing spline"),
    ({"method": "spline", "ends": "periodic", "extrapolate": "periodic"}, 'method "spline"'),
]


@pytest.mark.parametrize("options, kind", GLOBAL)
def test_global_kinds_name_the_rechunk_and_take_it(options, kind):
    x, y, _ = series(2, 4, 30)
    if options.get("ends") == "periodic":
        y[:, -1] = y[:, 0]
    at = np.linspace(x[0], x[-1], 9)
    yd = da.from_array(y, chunks=(4, (10, 20)))
    with pytest.raises(ValueError) as refused:
        srd.evaluate(yd, x, at, axis=-1, **options)
    assert str(refused.value) == (
        f"{kind} depends on every point, and axis 1 of y is in 2 chunks: put it in one chunk"
        " with y.rechunk({1: -1}), or pass rechunk=True")
    if "extrapolate" not in options:
        with pytest.raises(ValueError, match=r"y\.rechunk\(\{1: -1\}\)"):
            srd.coefficients(yd, x, **options) if kind != 'method "nearest"' else (
                srd.evaluate(yd, x, at, **options))
    # The rechunk named, or rechunk=True, gives the one-piece bits.
    smooth = options.get("smooth")
    expected = []
    for row in y:
        if smooth is not None:
            curve = spline_report.smooth(x, row, **({} if smooth is True else smooth))
        else:
            curve = spline_report.Curve(x, row, method=options["method"], ends=options.get("ends"),
                                        extrapolate=options.get("extrapolate"))
        expected.append(curve(at))
    for got in (srd.evaluate(yd.rechunk({1: -1}), x, at, **options),
                srd.evaluate(yd, x, at, rechunk=True, **options)):
        same_bits(got.compute(scheduler="sync"), expected)


def test_rechunk_keeps_the_chunks_about_their_size():
    x, y, _ = series(3, 60, 40)
    yd = da.from_array(y, chunks=(30, 10))  # chunks of 300 values, four along x
    got = srd.evaluate(yd, x, x[::3], rechunk=True)
    # The series cut into chunks of ceil(30 / 4) = 8: 8 x 40 = 320 values a chunk, where
    # y.rechunk({1: -1}) alone would make them of 30 x 40 = 1200.
    assert got.chunks[0] == (8, 8, 8, 8, 8, 8, 8, 4)
    expected = [spline_report.Curve(x, row)(x[::3]) for row in y]
    same_bits(got.compute(scheduler="sync"), expected)


def test_an_x_beyond_the_points_is_refused_as_the_whole_series_refuses_it():
    x, y, _ = series(4, 2, 20)
    at = np.array([x[3], x[-1] + 1.0, x[0]])
    with pytest.raises(ValueError) as whole_refusal:
        spline_report.Curve(x, y[0], method="pchip")(at)
    with pytest.raises(ValueError) as chunked:
        srd.evaluate(da.from_array(y, chunks=(2, (6, 14))), x, at, method="pchip")
    assert str(chunked.value) == str(whole_refusal.value)
    assert "x[1] = " in str(chunked.value)


def test_float32_is_converted_one_series_at_a_time():
    x, y, _ = series(8, 400, 2000)
    y32 = y.astype(np.float32)
    at = np.linspace(x[0], x[-1], 5)
    expected = whole(x, y32.astype(np.float64), None, "steffen", at)
    lazy = srd.evaluate(da.from_array(y32, chunks=(400, 2000)), x, at, method="steffen")
    tracemalloc.start()
    try:
        got = lazy.compute(scheduler="sync")
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    same_bits(got, expected)
    assert got.dtype == np.float64
    # A widened copy of the block would be twice the float32 block's 3.2 MB.
    assert peak < y32.nbytes * 3 // 2, f"peak {peak} bytes for a block of {y32.nbytes}"


# Long-form frames against the program: each group's points written to a file of their own.


@pytest.fixture
def long_form(tmp_path):
    groups = {}
    rows = []
    for g, seed in (("north", 1), ("south", 2), ("east", 3)):
        x, y = random_points(seed, 25)
        path = tmp_path / f"{g}.csv"
        write_points(path, x, y)
        groups[g] = path
        rows += [(g, xi, yi) for xi, yi in zip(x, y)]
    frame = pd.DataFrame(rows, columns=["station", "t", "level"])
    frame = frame.sample(frac=1.0, random_state=7)  # the rows of the groups mixed, x unsorted
    return dd.from_pandas(frame, npartitions=4), groups


def rows_of(table, group, *columns):
    part = table[table["station"] == group].reset_index(drop=True)
    return [part[c].to_numpy() for c in columns]


@pytest.mark.parametrize("method", ["spline", "pchip"])
def test_frame_answers_are_the_programs_for_each_group(long_form, run_program, method):
    frame, files = long_form
    grid = srd.frame_evaluate(frame, "station", "t", "level", grid=13, method=method,
                              nu=0).compute(scheduler="sync")
    every = srd.frame_evaluate(frame, "station", "t", "level", every=1.75,
                               method=method).compute(scheduler="sync")
    coefficients = srd.frame_coefficients(frame, "station", "t", "level",
                                          method=method).compute(scheduler="sync")
    roots = srd.frame_roots(frame, "station", "t", "level", value=1.5,
                            method=method).compute(scheduler="sync")
    extrema = srd.frame_extrema(frame, "station", "t", "level",
                                method=method).compute(scheduler="sync")
    assert set(grid["station"]) == set(files)
    for group, path in files.items():
        for table, option in ((grid, ["--grid", 13]), (every, ["--every", 1.75])):
            report = run_program("--exact", "--method", method, *option, "--sections",
                                 "evaluation", path)
            xs, ys = rows_of(table, group, "t", "level")
            same_bits(xs, [float(r[1]) for r in report["evaluation"]])
            same_bits(ys, [float(r[2]) for r in report["evaluation"]])
        report = run_program("--exact", "--method", method, "--solve", "1.5", "--extrema",
                             "--sections", "coefficient,solve,extrema", path)
        got = rows_of(coefficients, group, "segment", "a", "b", "c", "d")
        assert list(got[0]) == [int(r[0]) for r in report["coefficient"]]
        for k, column in enumerate(got[1:], start=1):
            same_bits(column, [float(r[k]) for r in report["coefficient"]])
        same_bits(rows_of(roots, group, "t")[0], [float(r[2]) for r in report.get("solve", [])])
        xs, ys, is_max = rows_of(extrema, group, "t", "level", "is_max")
        same_bits(xs, [float(r[1]) for r in report["extrema"]])
        same_bits(ys, [float(r[2]) for r in report["extrema"]])
        assert list(is_max) == [r[3] == "max" for r in report["extrema"]]


def test_frame_smoothing_is_the_programs(long_form, run_program):
    frame, files = long_form
    table = srd.frame_smoothing(frame, "station", "t", "level").compute(scheduler="sync")
    fixed = srd.frame_smoothing(frame, "station", "t", "level", df=6.0).compute(scheduler="sync")
    for group, path in files.items():
        for got, rule in ((table, "gcv"), (fixed, "df=6")):
            report = {r[0]: r[1] for r in run_program("--exact", "--smooth", rule, "--sections",
                                                      "smoothing", path)["smoothing"]}
            part = got[got["station"] == group]
            assert len(part) == 1
            for column, name in (("lam", "lambda"), ("df", "df"), ("gcv", "gcv"), ("rss", "rss")):
                assert bits(part[column].iloc[0]) == bits(float(report[name])), (group, rule, column)


def test_frame_of_dates_every_step_is_the_programs_time_report(run_program, tmp_path):
    source = pd.read_csv(DOCS / "week.csv", comment="#")
    # A second site: the readings scaled, written with digits that read back exactly.
    other = source.assign(temperature=source["temperature"] * 2.9)
    other.to_csv(tmp_path / "other.csv", index=False, float_format=repr)
    frame = pd.concat([source.assign(site="a"), other.assign(site="b")])
    frame["time"] = pd.to_datetime(frame["time"])
    table = srd.frame_evaluate(dd.from_pandas(frame, npartitions=3), "site", "time",
                               "temperature", every="6h", method="akima").compute(scheduler="sync")
    for site, path in (("a", DOCS / "week.csv"), ("b", tmp_path / "other.csv")):
        report = run_program("--time", "--exact", "--method", "akima", "--every", "6h",
                             "--sections", "evaluation", path)["evaluation"]
        part = table[table["site"] == site]
        assert part["time"].dtype == np.dtype("datetime64[ns]")
        assert list(part["time"].dt.strftime("%Y-%m-%dT%H:%M:%SZ")) == [r[1] for r in report]
        same_bits(part["temperature"].to_numpy(), [float(r[2]) for r in report])


def test_a_groups_refusal_names_the_group():
    frame = pd.DataFrame({"g": ["a", "a", "b", "b", "b"], "x": [0.0, 1.0, 0.0, 1.0, 1.0],
                          "y": [1.0, 2.0, 3.0, 4.0, 5.0]})
    lazy = srd.frame_evaluate(dd.from_pandas(frame, npartitions=2), "g", "x", "y", at=[0.5])
    with pytest.raises(ValueError, match=r"^group 'b': point 2: x = 1 is not greater than x = 1 of point 1 "):
        lazy.compute(scheduler="sync")


def stations_frame(blocksize=400):
    frame = dd.read_csv(DOCS / "stations.csv", comment="#", blocksize=blocksize)
    return frame.assign(time=dd.to_datetime(frame["time"]))


def test_one_long_form_file_is_the_programs_group_report(program):
    import subprocess

    done = subprocess.run([program, "--time", "--group", "station", "--columns", "time,level",
                           "--method", "pchip", "--every", "6h", "--exact", "--sections",
                           "evaluation", DOCS / "stations.csv"], capture_output=True, text=True,
                          check=False)
    if done.returncode == 2 and "--group" in done.stderr:
        pytest.skip("this build's program has no --group")
    assert done.returncode == 0, done.stderr
    report = [line.split(",") for line in done.stdout.splitlines()[2:]]
    frame = stations_frame()
    assert frame.npartitions > 1
    table = srd.frame_evaluate(frame, "station", "time", "level", every="6h",
                               method="pchip").compute(scheduler="sync")
    for station in ("north", "east", "south"):
        rows = [r for r in report if r[0] == station]
        part = table[table["station"] == station]
        assert list(part["time"].dt.strftime("%Y-%m-%dT%H:%M:%SZ")) == [r[2] for r in rows]
        same_bits(part["level"].to_numpy(), [float(r[3]) for r in rows])


def test_many_files_of_one_series_each_are_the_programs_reports(run_program, tmp_path):
    whole = pd.read_csv(DOCS / "stations.csv", comment="#")
    for station, rows in whole.groupby("station"):
        rows[["time", "level"]].to_csv(tmp_path / f"{station}.csv", index=False)
    frame = dd.read_csv(tmp_path / "*.csv", include_path_column="file")
    frame = frame.assign(time=dd.to_datetime(frame["time"]))
    table = srd.frame_evaluate(frame, "file", "time", "level", every="6h",
                               method="steffen").compute(scheduler="sync")
    assert table["file"].nunique() == 3
    for path, part in table.groupby("file"):
        report = run_program("--time", "--method", "steffen", "--every", "6h", "--exact",
                             "--sections", "evaluation", path)["evaluation"]
        assert list(part["time"].dt.strftime("%Y-%m-%dT%H:%M:%SZ")) == [r[1] for r in report]
        same_bits(part["level"].to_numpy(), [float(r[2]) for r in report])


def test_dates_along_an_axis_are_seconds_since_1970():
    # Hourly readings from 2020-01-13 00:00 UTC: 1578873600 s since 1970 (18274 days).
    hours = np.array([0, 1, 3, 4, 7, 9, 10, 14, 15, 18])
    times = np.datetime64("2020-01-13T00:00") + hours.astype("timedelta64[h]")
    seconds = 1578873600.0 + hours * 3600.0
    y = np.random.default_rng(9).standard_normal((3, hours.size))
    at = np.datetime64("2020-01-13T02:30") + np.arange(5) * np.timedelta64(150, "m")
    at_seconds = 1578873600.0 + 9000.0 + np.arange(5) * 9000.0
    got = srd.evaluate(da.from_array(y, chunks=(2, (4, 6))), times, at, method="pchip")
    same_bits(got.compute(scheduler="sync"), whole(seconds, y, None, "pchip", at_seconds))


def test_a_refused_series_is_named_with_its_points_in_the_whole_series():
    x, y, _ = series(12, 6, 50)
    y[4, 37] = np.nan
    with pytest.raises(ValueError) as whole_refusal:
        spline_report.Curve(x, y[4], method="akima")
    assert str(whole_refusal.value).startswith("point 37: ")
    cube = y.reshape(2, 3, 50)  # the refused series is (1, 1)
    for chunks in (((1, 1), (2, 1), (50,)), ((2,), (1, 2), (20, 10, 9, 11))):
        lazy = srd.evaluate(da.from_array(cube, chunks=chunks), x, x[:3], method="akima")
        with pytest.raises(ValueError) as refused:
            lazy.compute(scheduler="sync")
        assert str(refused.value) == f"series (1, 1): {whole_refusal.value}"
        with pytest.raises(ValueError) as refused:
            srd.coefficients(da.from_array(cube, chunks=chunks), x,
                             method="akima").compute(scheduler="sync")
        assert str(refused.value) == f"series (1, 1): {whole_refusal.value}"


BUILT_TOGETHER = [
    {"method": "spline", "ends": "not-a-knot"},
    {"method": "pchip"},
    {"method": "hermite"},
    {"smooth": {"lam": 0.25}},
]


@pytest.mark.parametrize("options", BUILT_TOGETHER)
def test_series_built_a_few_at_a_time_are_each_the_whole_series_bits(options):
    # 700 points: a task builds 2 series a call, so that the 3 x 7 series of a block of
    # (3, 7) fall in calls of 2, 2, 2, 1 along its last axis, and one of them refused (the
    # second of a call) is named as the whole array names it.
    x, y, dydx = series(21, 21, 700)
    assert srd._SERIES_VALUES // 700 == 2
    slopes = dydx if options.get("method") == "hermite" else None
    at = np.concatenate([x[::97], (x[:-1:89] + x[1::89]) / 2, [x[0] - 0.5, x[-1] + 1.0]])
    np.random.default_rng(4).shuffle(at)
    if "smooth" in options:
        fits = [spline_report.smooth(x, y[i], extrapolate="linear", **options["smooth"])
                for i in range(21)]
    else:
        fits = [spline_report.Curve(x, y[i], method=options["method"], ends=options.get("ends"),
                                    dydx=None if slopes is None else slopes[i],
                                    extrapolate="linear") for i in range(21)]
    cube = np.ascontiguousarray(np.moveaxis(y.reshape(3, 7, 700), -1, 0))  # x first
    sd = None if slopes is None else da.from_array(
        np.ascontiguousarray(np.moveaxis(slopes.reshape(3, 7, 700), -1, 0)), chunks=(700, 3, 7))
    yd = da.from_array(cube, chunks=(700, 3, 7))
    kind = {k: v for k, v in options.items() if k != "smooth"}
    got = srd.evaluate(yd, x, at, axis=0, dydx=sd, smooth=options.get("smooth"),
                       extrapolate="linear", **kind)
    expected = np.array([fit(at) for fit in fits]).reshape(3, 7, at.size)
    same_bits(got.compute(scheduler="sync"), np.moveaxis(expected, -1, 0))
    c = srd.coefficients(yd, x, axis=0, dydx=sd, smooth=options.get("smooth"), **kind)
    expected = np.array([fit.c for fit in fits]).reshape(3, 7, 4, 699)
    same_bits(c.compute(scheduler="sync"), np.moveaxis(expected, (2, 3), (0, 1)))
    if "smooth" in options:
        return
    cube[350, 1, 3] = np.inf  # series (1, 3): the second of row 1's second call
    with pytest.raises(ValueError) as whole_refusal:
        spline_report.Curve(x, cube[:, 1, 3], method=options["method"],
                            ends=options.get("ends"),
                            dydx=None if slopes is None else slopes[10])
    with pytest.raises(ValueError) as refused:
        srd.evaluate(da.from_array(cube, chunks=(700, 3, 7)), x, at, axis=0, dydx=sd,
                     extrapolate="linear", **kind).compute(scheduler="sync")
    assert str(refused.value) == f"series (1, 3): {whole_refusal.value}"


def test_an_empty_at_gives_an_empty_axis():
    x, y, _ = series(13, 3, 20)
    got = srd.evaluate(da.from_array(y, chunks=(3, (5, 15))), x, [], method="pchip")
    assert got.shape == (3, 0)
    assert got.compute(scheduler="sync").shape == (3, 0)


def test_groups_of_two_key_columns_are_each_their_own_curve():
    rng = np.random.default_rng(21)
    rows = [(a, b, float(i) + 0.25 * b, rng.standard_normal())
            for a in "pq" for b in (1, 2) for i in range(8)]
    pdf = pd.DataFrame(rows, columns=["a", "b", "x", "y"]).sample(frac=1.0, random_state=2)
    table = srd.frame_evaluate(dd.from_pandas(pdf, npartitions=3), ["a", "b"], "x", "y",
                               at=[2.5, 6.0], method="makima").compute(scheduler="sync")
    assert len(table) == 8
    for (a, b), part in table.groupby(["a", "b"]):
        own = pdf[(pdf.a == a) & (pdf.b == b)].sort_values("x")
        same_bits(part["y"].to_numpy(),
                  spline_report.Curve(own.x.to_numpy(), own.y.to_numpy(),
                                      method="makima")([2.5, 6.0]))


CALENDAR_STEP = ("every {!r} is a step by the calendar (months, quarters or years), which "
                 "frame_evaluate does not take: give a duration, such as '15min', '6h', '7d' "
                 "or '2w'")


@pytest.mark.parametrize("options, message", [
    ({"grid": 1}, "grid must be a whole number from 2 to 1000000000, not 1"),
    ({"grid": 2.5}, "grid must be a whole number from 2 to 1000000000, not 2.5"),
    ({"every": 0.0}, "every must be a positive step, not 0.0"),
    ({"every": "-1h"}, "every must be a positive step, not '-1h'"),
    # pandas reads these as 365.2425 days and a minute, where --every 1y is a calendar year
    # and 1M no step at all.
    ({"every": "1y"}, CALENDAR_STEP.format("1y")),
    ({"every": "2Y"}, CALENDAR_STEP.format("2Y")),
    ({"every": "1M"}, CALENDAR_STEP.format("1M")),
    ({"every": "3mo"}, CALENDAR_STEP.format("3mo")),
    ({"every": "1q"}, CALENDAR_STEP.format("1q")),
    ({}, "give one of at, grid or every"),
    ({"at": [1.0], "grid": 5}, "give one of at, grid or every"),
])
def test_frame_evaluate_refuses_a_grid_or_step_it_cannot_make(options, message):
    frame = dd.from_pandas(pd.DataFrame({"g": [1, 1, 1], "x": [0.0, 1.0, 2.0],
                                         "y": [1.0, 0.0, 1.0]}), npartitions=1)
    with pytest.raises(ValueError) as refused:
        srd.frame_evaluate(frame, "g", "x", "y", **options)
    assert str(refused.value) == message


@pytest.mark.parametrize("ties", ["first", "last", "mean"])
def test_ties_merge_equal_x_in_the_order_of_the_frames_rows(ties):
    # --ties keeps the points of equal x in the order of their lines: the frame's rows, from
    # partition to partition, whatever their y.
    rows = [("a", 2.0, 7.0), ("a", 0.0, 0.0), ("a", 1.0, 5.0), ("b", 0.0, 1.0), ("b", 1.0, 0.3),
            ("a", 3.0, 0.0), ("b", 1.0, 0.5), ("a", 1.0, 9.0), ("b", 2.0, 3.0), ("a", 1.0, 2.0),
            ("b", 1.0, 0.4), ("a", 4.0, 1.0), ("b", 3.0, 0.0)]
    frame = dd.from_pandas(pd.DataFrame(rows, columns=["g", "x", "y"]), npartitions=3)
    table = srd.frame_evaluate(frame, "g", "x", "y", at=[1.0], method="linear",
                               ties=ties).compute(scheduler="sync")
    got = dict(zip(table["g"], table["y"]))
    # By hand: the y at x = 1 of each group, in row order a 5, 9, 2 and b 0.3, 0.5, 0.4; the
    # mean added up in that order.
    expected = {"first": {"a": 5.0, "b": 0.3}, "last": {"a": 2.0, "b": 0.4},
                "mean": {"a": 16.0 / 3.0, "b": ((0.3 + 0.5) + 0.4) / 3.0}}[ties]
    for group in "ab":
        same_bits([got[group]], [expected[group]])


def test_a_missing_date_is_refused_as_curve_refuses_it():
    # NaT is numpy's missing time; read as its int64 it would be a date in 1677, a first point
    # that the curve would take.
    days = np.array(["NaT", "2020-01-02", "2020-01-03", "2020-01-04"], dtype="datetime64[ns]")
    y = da.from_array(np.array([[1.0, 2.0, 3.0, 4.0]]))
    with pytest.raises(ValueError, match=r"^x\[0\] is missing \(NaT\)$"):
        srd.evaluate(y, days, days[1:2], method="linear")
    with pytest.raises(ValueError, match=r"^at\[1\] is missing \(NaT\)$"):
        srd.evaluate(y[:, 1:], days[1:], days[[2, 0]], method="linear", extrapolate="linear")
    frame = dd.from_pandas(pd.DataFrame({"g": 1, "t": days, "y": [1.0, 2.0, 3.0, 4.0]}),
                           npartitions=2)
    with pytest.raises(ValueError, match=r"^group 1: x\[3\] is missing \(NaT\)$"):
        srd.frame_evaluate(frame, "g", "t", "y", grid=3, method="linear").compute(
            scheduler="sync")
