"""Many series in one curve: Curve(x, Y, axis=...) and smooth(x, Y) build each series along
the axis with the bits of its own one-dimensional build, and answer in scipy's shapes."""

import numpy as np
import pytest

import spline_report


def noisy_series(seed, count, shape):
    """count increasing x, and y of shape (count, *shape): a different curve each series."""
    rng = np.random.default_rng(seed)
    x = np.cumsum(rng.uniform(0.1, 2.0, count))
    y = rng.normal(0.0, 1.0, (count, *shape)) + np.sin(x / 3.0).reshape(count, *[1] * len(shape))
    return x, y


def series_of(y, axis):
    """Each series of y along axis, in C order of the other axes, as one-dimensional arrays."""
    moved = np.moveaxis(y, axis, 0)
    return [np.ascontiguousarray(moved[(slice(None), *index)])
            for index in np.ndindex(moved.shape[1:])]


# (y's shape, axis): the series along the first, a middle and the last axis.
LAYOUTS = [((25, 3), 0), ((3, 25), 1), ((2, 25, 3), 1), ((2, 3, 25), -1), ((25, 1), 0)]
KINDS = [{"ends": "natural"}, {"ends": "not-a-knot"}, {"ends": ("clamped", 0.5, -1.0)},
         {"method": "pchip"}, {"method": "akima"}, {"method": "linear"}]


@pytest.mark.parametrize("shape,axis", LAYOUTS)
@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("threads", [None, 3, 0])
def test_each_series_is_the_bits_of_its_own_curve(shape, axis, kind, threads):
    count = shape[axis]
    x, _ = noisy_series(1, count, ())
    y = np.random.default_rng(2).normal(0.0, 1.0, shape)
    batch = spline_report.Curve(x, y, axis=axis, threads=threads, **kind)
    others = shape[:axis % len(shape)] + shape[axis % len(shape) + 1:]
    at = np.random.default_rng(3).uniform(x[0], x[-1], (4, 5))
    singles = [spline_report.Curve(x, each, **kind) for each in series_of(y, axis)]
    where = axis % len(shape)
    for nu in range(3):
        got = batch(at, nu=nu)
        assert got.shape == shape[:where] + (4, 5) + shape[where + 1:]  # scipy's rule
        flat = np.moveaxis(got, (where, where + 1), (0, 1)).reshape(4, 5, -1)
        for j, single in enumerate(singles):
            assert flat[:, :, j].tobytes() == single(at, nu=nu).tobytes()
    assert batch.c.shape == (4, count - 1, *others)
    for j, single in enumerate(singles):
        assert batch.c.reshape(4, count - 1, -1)[:, :, j].tobytes() == single.c.tobytes()
        assert batch.integrate(x[1], x[-2]).reshape(-1)[j] == single.integrate(x[1], x[-2])
    assert batch.x.tobytes() == x.tobytes()
    assert batch.shape == others
    assert len(batch) == count


@pytest.mark.parametrize("shape,axis", [((30, 4), 0), ((2, 30, 3), 1), ((3, 30), -1)])
def test_shapes_and_values_are_scipys(shape, axis):
    scipy = pytest.importorskip("scipy.interpolate")
    x, _ = noisy_series(4, shape[axis], ())
    y = np.random.default_rng(5).normal(0.0, 1.0, shape)
    ours = spline_report.Curve(x, y, ends="natural", axis=axis)
    theirs = scipy.CubicSpline(x, y, bc_type="natural", axis=axis)
    for at in [np.float64(x[3] + 0.25), 2.5 + x[0], np.linspace(x[0], x[-1], 7),
               np.linspace(x[0], x[-1], 12).reshape(3, 4), [x[1], x[2]]]:
        expected = theirs(at)
        got = ours(at)
        assert isinstance(got, np.ndarray)
        assert got.shape == expected.shape
        np.testing.assert_allclose(got, expected, rtol=1e-12, atol=1e-12)
    assert ours.c.shape == theirs.c.shape
    np.testing.assert_allclose(ours.c, theirs.c, rtol=1e-11, atol=1e-11)
    np.testing.assert_allclose(ours.integrate(x[0], x[-1]), theirs.integrate(x[0], x[-1]),
                               rtol=1e-12)


def test_hermite_takes_a_slope_for_each_point_of_each_series():
    x, y = noisy_series(6, 12, (2, 3))
    dydx = np.random.default_rng(7).normal(0.0, 1.0, y.shape)
    batch = spline_report.Curve(x, y, method="hermite", dydx=dydx)
    at = np.linspace(x[0], x[-1], 9)
    for j, (each, slopes) in enumerate(zip(series_of(y, 0), series_of(dydx, 0))):
        single = spline_report.Curve(x, each, method="hermite", dydx=slopes)
        assert batch(at).reshape(9, -1)[:, j].tobytes() == single(at).tobytes()
    with pytest.raises(ValueError, match=r"dydx: \(12, 3\) is not the shape of y, \(12, 2, 3\)"):
        spline_report.Curve(x, y, method="hermite", dydx=dydx[:, 0, :])


def test_a_refusal_names_the_series():
    x, y = noisy_series(8, 10, (2, 3))
    y[4, 1, 2] = np.nan
    with pytest.raises(ValueError, match=r"^series \(1, 2\): point 4: y is not a finite number"):
        spline_report.Curve(x, y)
    with pytest.raises(ValueError, match=r"^series 5: point 4: y is not a finite number"):
        spline_report.Curve(x, y.reshape(10, 6), threads=4)
    with pytest.raises(ValueError, match=r"^10 x values but 9 y values along axis 1"):
        spline_report.Curve(x, np.zeros((3, 9)), axis=1)
    with pytest.raises(ValueError, match=r"^axis: 2 is not an axis of y, which has 2 dimensions"):
        spline_report.Curve(x, y.reshape(10, 6), axis=2)
    with pytest.raises(ValueError, match="solve: a curve of many series"):
        spline_report.Curve(x, y.reshape(10, 6)[:, :5]).solve(0.0)


def test_skip_missing_leaves_out_each_series_own_points():
    x, y = noisy_series(9, 15, (3,))
    y[2, 0] = np.nan
    y[[5, 9], 2] = np.nan
    with pytest.raises(ValueError, match="series 0: point 2: y is not a finite number"):
        spline_report.Curve(x, y)
    batch = spline_report.Curve(x, y, skip_missing=True, ends="natural")
    at = np.linspace(x[0], x[-1], 11)
    for j in range(3):
        keep = ~np.isnan(y[:, j])
        single = spline_report.Curve(x[keep], y[keep, j], ends="natural")
        assert batch(at)[:, j].tobytes() == single(at).tobytes()
    # The series no longer share their points: no one array of them or of coefficients.
    for name in ("x", "c"):
        with pytest.raises(ValueError, match="the series have points of their own"):
            getattr(batch, name)
    one = spline_report.Curve(x, y[:, 2], skip_missing=True)
    keep = ~np.isnan(y[:, 2])
    assert one.x.tolist() == x[keep].tolist()


@pytest.mark.parametrize("rule", [{}, {"lam": 0.3}, {"df": 6.0}])
@pytest.mark.parametrize("weighted", ["none", "shared", "own"])
def test_smooth_fits_each_series_by_its_rule(rule, weighted):
    x, y = noisy_series(10, 40, (2, 3))
    weights = {"none": None,
               "shared": np.random.default_rng(11).uniform(0.5, 2.0, 40),
               "own": np.random.default_rng(12).uniform(0.5, 2.0, y.shape)}[weighted]
    batch = spline_report.smooth(x, y, weights, threads=3, **rule)
    assert batch.lam.shape == batch.df.shape == batch.gcv.shape == (2, 3)
    at = np.linspace(x[0], x[-1], 13)
    for j, each in enumerate(series_of(y, 0)):
        index = np.unravel_index(j, (2, 3))
        w = None if weights is None else weights if weights.ndim == 1 else series_of(weights, 0)[j]
        single = spline_report.smooth(x, each, w, **rule)
        assert batch.lam[index] == single.lam
        assert batch.df[index] == single.df
        assert np.array_equal(batch.gcv[index], single.gcv, equal_nan=True)
        assert batch.rss[index] == single.rss
        assert batch(at)[(slice(None), *index)].tobytes() == single(at).tobytes()
    if not rule:
        assert len(set(batch.lam.ravel().tolist())) == 6  # each series' own lambda by GCV


WIDE_FILE = "t,a,b,c\n1,1.5,2,NA\n2,NA,3,1\n3,2,4,2\n4,3,,3\n5,1,1,1\n6,0.5,2,0\n"


def test_read_points_reads_several_y_columns(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_text(WIDE_FILE)
    nan = float("nan")
    x, y = spline_report.read_points(path, columns=("t", "a", "b", "c"), skip_missing=True)
    assert x.tolist() == [1, 2, 3, 4, 5, 6]
    np.testing.assert_array_equal(y, [[1.5, 2, nan], [nan, 3, 1], [2, 4, 2], [3, nan, 3],
                                      [1, 1, 1], [0.5, 2, 0]])
    # Each series is the curve of its column read alone.
    batch = spline_report.Curve(x, y, skip_missing=True, method="pchip")
    at = np.linspace(3.0, 5.0, 7)
    for k, column in enumerate(("a", "b", "c")):
        alone = spline_report.Curve(*spline_report.read_points(path, columns=("t", column),
                                                               skip_missing=True),
                                    method="pchip")
        assert batch(at)[:, k].tobytes() == alone(at).tobytes()
    with pytest.raises(ValueError, match=r"^y column 'a': .*wide.csv:3: y is not a number: 'NA'"):
        spline_report.read_points(path, columns=("t", "a", "b"))
    weighted = tmp_path / "weighted.csv"
    weighted.write_text("t,y1,y2,w\n1,1,2,0.5\n2,2,1,1\n3,0,3,2\n4,1,1,4\n")
    for weights in ("w", [4, "w"]):
        x, y, w = spline_report.read_points(weighted, columns=("t", "y2", "y1"), weights=weights)
        assert y.tolist() == [[2, 1], [1, 2], [3, 0], [1, 1]]
        assert w.tolist() == [[0.5, 0.5], [1, 1], [2, 2], [4, 4]]
    with pytest.raises(ValueError, match="weights: 1 fields for 2 y columns"):
        spline_report.read_points(weighted, columns=("t", "y2", "y1"), weights=["w"])


def test_smooth_leaves_out_each_series_own_missing_points():
    x, y = noisy_series(13, 30, (3,))
    y[[4, 20], 1] = np.nan
    y[7, 2] = np.nan
    with pytest.raises(ValueError, match=r"^series 1: "):
        spline_report.smooth(x, y)
    batch = spline_report.smooth(x, y, skip_missing=True, df=6.0)
    at = np.linspace(x[0], x[-1], 9)
    for j in range(3):
        keep = ~np.isnan(y[:, j])
        single = spline_report.smooth(x[keep], y[keep, j], df=6.0)
        assert batch.lam[j] == single.lam
        assert batch(at)[:, j].tobytes() == single(at).tobytes()


@pytest.mark.parametrize("threads", [2, 5, 0])
def test_answers_of_many_series_are_the_same_on_any_threads(threads):
    x, y = noisy_series(14, 50, (40, 3))
    batch = spline_report.Curve(x, y, ends="not-a-knot", extrapolate="linear")
    at = np.random.default_rng(15).uniform(x[0] - 2.0, x[-1] + 2.0, 3000)
    for nu in range(3):
        assert (batch(at, nu=nu, threads=threads).tobytes()
                == batch(at, nu=nu).tobytes())
    assert batch(at[:7]).shape == (7, 40, 3)


def test_a_pandas_table_is_one_series_a_column():
    pd = pytest.importorskip("pandas")
    x, y = noisy_series(16, 12, (3,))
    table = pd.DataFrame(y, columns=["a", "b", "c"])
    batch = spline_report.Curve(pd.Series(x), table)
    at = pd.Series(np.linspace(x[0], x[-1], 5))
    for k, name in enumerate(table.columns):
        assert batch(at)[:, k].tobytes() == spline_report.Curve(x, table[name])(at).tobytes()


def test_read_points_splits_a_long_file_into_its_groups(tmp_path):
    rng = np.random.default_rng(17)
    names = ["oak", "ash", "elm 2"]
    lines = []
    ages = {name: 0.0 for name in names}
    for _ in range(40):  # the groups' lines interleaved at random
        name = names[rng.integers(3)]
        ages[name] += float(rng.uniform(0.5, 2.0))
        lines.append((name, ages[name], float(rng.normal(10.0, 3.0))))
    path = tmp_path / "long.csv"
    path.write_text("tree,age,size\n" + "".join(f'"{n}",{a!r},{s!r}\n' for n, a, s in lines))
    groups = spline_report.read_points(path, group="tree")
    first_seen = list(dict.fromkeys(name for name, _, _ in lines))
    assert list(groups) == first_seen
    for name, (x, y) in groups.items():
        assert x.tolist() == [a for n, a, _ in lines if n == name]
        assert y.tolist() == [s for n, _, s in lines if n == name]
    # A group's refusal names the group and the line of the whole file.
    path.write_text("tree,age,size\noak,1,2\nash,1,3\noak,0.5,4\n")
    with pytest.raises(ValueError, match=r"long.csv:4: group 'oak': x = 0.5 is not greater than"
                                         r" x = 1 on line 2 \(to sort the points by x, use sort="):
        spline_report.read_points(path, group=1)
    assert spline_report.read_points(path, group=1, sort=True)["oak"][0].tolist() == [0.5, 1]
