"""spline-report's curves on Dask: lazy, one task a block, the same bits as one process.

    >>> import spline_report.dask as srd
    >>> values = srd.evaluate(y, x, at, axis=0, method="pchip")     # a dask array
    >>> table = srd.frame_evaluate(frame, by="station", x="time", y="level", every=900.0)

Arrays (dask.array): a curve along `axis` for every other index of `y` (a pixel, a station),
over the coordinate `x` (one x for all of them, a 1-D array of the axis' length):

- evaluate(y, x, at, *, axis=-1, method="spline", ends=None, dydx=None, extrapolate=None,
  nu=0, smooth=None, rechunk=False): the values (or derivatives) at `at`, a dask array whose
  `axis` is `at`'s length, chunked as `y` across the other axes;
- coefficients(y, x, *, axis=-1, ...): each segment's a, b, c, d (scipy's PPoly.c order),
  `axis` replaced by the two axes (4, n - 1).

Along `axis` itself `y` may be in several chunks for the local methods (pchip, akima,
makima, steffen, hermite, linear, previous, next), whose slopes reach only a point or two:
each block of the answer is computed from its chunk and a halo of its neighbours' points
wide enough that every segment it gives uses the slopes of the points inside, as the curve
of the whole series does, so the bits are those of the whole series in one piece. The
interpolating spline, the smoothing spline, nearest and the periodic rule beyond the points
depend on every point: with `y` in several chunks along `axis` they are refused with a
ValueError that names the rechunk to do, or `rechunk=True` puts the axis in one chunk first
(cutting another axis finer, so that a chunk holds about as many values as before).

Long-form frames (dask.dataframe): one curve per group of `by` (a column name or a list),
from the columns `x` and `y` (sorted by x within each group, as --sort does; equal x are
refused unless `ties` merges them), answered in a dask DataFrame that starts with the group's
key columns:

- frame_evaluate(frame, by, x, y, *, at=None, grid=None, every=None, nu=0, ...): at the given
  x, at `grid` evenly spaced x or every `every` from each group's first x (as --grid and
  --every); a datetime64 x column is read as seconds since 1970, as --time does, `every`
  may be a pandas Timedelta or a string such as "15min", and x comes back as dates;
- frame_coefficients, frame_roots(..., value=0.0), frame_extrema and frame_smoothing (lam,
  df, gcv, rss and merged of each group's smoothing spline); frame_curves gives each group's
  curve itself, which pickles, to bring back from the workers.

build() says which spline_report a process runs (version, digest of the compiled part):
client.run(spline_report.dask.build) asks every worker of a cluster.

Inside a task a block is read where it lies: float64 series are handed to the library a few
at a time (about 2,000 values a call), as views of the block, built together over the
shared x and evaluated with one segment search for all of them; float32 (or integer) input
is converted to float64 one series at a time, never the whole block; the answers are
float64, the same bits either way.
"""

from __future__ import annotations

import numbers
import re

import numpy as np

import spline_report
from spline_report import Curve

__all__ = [
    "build",
    "coefficients",
    "evaluate",
    "frame_coefficients",
    "frame_curves",
    "frame_evaluate",
    "frame_extrema",
    "frame_roots",
    "frame_smoothing",
    "halo",
]

def build():
    """This process' spline_report: its version, the SHA-256 of its compiled part (the same
    file, the same build) and the processor it runs on. On a cluster,
    client.run(spline_report.dask.build) gives every worker's, to compare with the client's
    own: the bits of the answers are the same wherever the version is."""
    import hashlib
    import platform

    from spline_report import _core

    digest = hashlib.sha256()
    with open(_core.__file__, "rb") as library:
        for part in iter(lambda: library.read(1 << 20), b""):
            digest.update(part)
    return {"version": spline_report.__version__, "core_sha256": digest.hexdigest(),
            "machine": platform.machine()}


# How far a method's slope at point k reaches: the points k - r .. k + r (pchip and steffen
# read the secants on either side, Akima's weights two on each side; hermite's slopes are
# given and the straight and step pieces read only their own two points). A method not
# named here needs every point.
_REACH = {
    "pchip": 1,
    "steffen": 1,
    "akima": 2,
    "makima": 2,
    "hermite": 0,
    "linear": 0,
    "previous": 0,
    "next": 0,
}


def halo(method):
    """The points a chunk needs from each neighbour for `method` (None: it needs them all).

    The segments of a chunk of points s .. e - 1 run from x[s] to x[e]; their slopes are
    those of the points s .. e, each of which must be inner (not an end of the piece handed
    to the library, where the end formulas apply) and see its reach: the piece is
    s - reach .. e + reach, so reach before the chunk and reach + 1 after it.
    """
    reach = _REACH.get(method)
    return None if reach is None else (reach, reach + 1)


# (The tasks call spline_report.smooth by the module: a compiled function taken into a
# task's own globals would not pickle.)
def _fit(x, y, method, ends, dydx, extrapolate, smooth, w=None, ties=None, axis=0):
    if smooth is not None:
        options = {} if smooth is True else dict(smooth)
        return spline_report.smooth(x, y, w, extrapolate=extrapolate, axis=axis, threads=1,
                                    **options)
    # One thread a task: the scheduler runs the tasks side by side (a build of many series
    # would otherwise take every processor in each).
    return Curve(x, y, ends=ends, method=method, dydx=dydx, extrapolate=extrapolate, ties=ties,
                 axis=axis, threads=1)


def _seconds(values, name="x"):
    """datetime64 values as seconds since 1970 (whole seconds exact), or floats as they are.
    A missing date (NaT) is refused as Curve refuses it, naming it name[i]."""
    values = np.asarray(values)
    if not np.issubdtype(values.dtype, np.datetime64):
        return values
    missing = np.flatnonzero(np.isnat(values))
    if missing.size:
        raise ValueError(f"{name}[{missing[0]}] is missing (NaT)")
    ns = values.astype("datetime64[ns]").astype(np.int64)
    whole, part = np.divmod(ns, 1_000_000_000)
    return whole.astype(np.float64) + part.astype(np.float64) / 1e9


def _dates(seconds):
    """Seconds since 1970 back as datetime64[ns], to the nearest nanosecond."""
    whole = np.floor(seconds)
    part = np.round((seconds - whole) * 1e9).astype(np.int64)
    return (whole.astype(np.int64) * 1_000_000_000 + part).astype("datetime64[ns]")


def _coordinate(x, n):
    if hasattr(x, "compute") and hasattr(x, "dask"):
        x = x.compute()
    x = np.asarray(x)
    if x.ndim != 1 or x.shape[0] != n:
        raise ValueError(f"x must be one-dimensional, of the {n} points along axis: shape {x.shape}")
    return _seconds(x)


# About how many values (series times points) _each_curve builds in one call: two series of
# 1,000 points. More a call is faster in a plain process, but a Dask worker's nanny sets
# MALLOC_TRIM_THRESHOLD_=65536, so that the memory of a call's curves goes back to the system
# when they are let go and the next call pays for fresh pages: on such a worker two series a
# call took 29 to 32 us a series of 1,000 points, 16 took 47 to 50 us, one at a time 35 us.
_SERIES_VALUES = 2_048


def _each_curve(yb, db, block_info, lo, xs, fit, answer, tail, together=None):
    """answer(fit(xs, series, slopes)) for each series along the block's last axis (a view of
    the block: no copy), into an array of the other axes' shape and `tail`. A refusal names
    the series by its index in y's other axes and its points by their index in the whole
    series, as the whole series' curve would.

    With `together`, float64 series are built a few at a time in one call instead (the
    series of one curve over the shared x, on the task's one thread, evaluated with one
    segment search for all) and together(curves) gives their answers: the same bits, with
    a Python object and a call for every few series, not every one. A few, not the whole
    block: the curves of a whole block would leave the cache and cost as many fresh pages
    as the block's values. When a call refuses, the series are built one at a time again,
    so that the refusal is the one above."""
    others = yb.shape[:-1]
    if (together is not None and others and yb.size > 0 and yb.dtype == np.float64
            and (db is None or db.dtype == np.float64)):
        out = np.empty(others + tail, dtype=np.float64)
        step = max(1, _SERIES_VALUES // max(1, yb.shape[-1]))
        try:
            for index in np.ndindex(*others[:-1]):
                for k in range(0, others[-1], step):
                    rows = index + (slice(k, k + step),)
                    out[rows] = together(fit(xs, yb[rows], None if db is None else db[rows],
                                             axis=-1))
            return out
        except Exception:  # noqa: BLE001 - the loop below gives the refusal, series named
            pass
    located = isinstance(block_info, dict) and 0 in block_info
    offset = [start for start, _ in block_info[0]["array-location"][:-1]] if located else []
    out = np.empty(others + tail, dtype=np.float64)
    for index in np.ndindex(*others):
        try:
            out[index] = answer(fit(xs, yb[index], None if db is None else db[index]))
        except ValueError as error:
            where = tuple(int(i + o) for i, o in zip(index, offset))
            text = re.sub(r"\bpoint (\d+)", lambda m: f"point {int(m.group(1)) + lo}", str(error))
            raise ValueError(f"series {where}: {text}") from None
    return out


def _first(answers, *checked):
    """The answers, once the checks given with them have run."""
    return answers


def _check_method(method, smooth):
    if smooth is not None:
        return "the smoothing spline"
    if method not in spline_report.methods:
        # The library's own refusal of the name, eagerly, before any task runs.
        Curve([0.0, 1.0], [0.0, 0.0], method=method)
    # (The periodic rule beyond the points is for the spline with periodic ends alone.)
    return None if method in _REACH else f'method "{method}"'


def _prepare(y, x, axis, method, ends, dydx, extrapolate, smooth, rechunk):
    import dask.array as da

    y = da.asarray(y)
    axis = int(axis) % y.ndim if y.ndim else 0
    if y.ndim == 0:
        raise ValueError("y must have at least one axis")
    n = y.shape[axis]
    x = _coordinate(x, n)
    if dydx is not None:
        dydx = da.asarray(dydx)
        if dydx.shape != y.shape:
            raise ValueError(f"dydx must have y's shape {y.shape}, not {dydx.shape}")
        dydx = dydx.rechunk(y.chunks)
    global_kind = _check_method(method, smooth)
    if len(y.chunks[axis]) > 1 and global_kind is not None:
        if not rechunk:
            raise ValueError(
                f"{global_kind} depends on every point, and axis {axis} of y is in "
                f"{len(y.chunks[axis])} chunks: put it in one chunk with "
                f"y.rechunk({{{axis}: -1}}), or pass rechunk=True")
        y = y.rechunk(_one_chunk_along(y, axis))
        if dydx is not None:
            dydx = dydx.rechunk(y.chunks)
    return y, x, axis, dydx


def _one_chunk_along(y, axis):
    """Chunks with axis in one, and the other axis of the largest chunks cut as many times
    finer as axis had chunks, so that a chunk holds about as many values as before, not
    that many times more."""
    target = {axis: -1}
    others = [a for a in range(y.ndim) if a != axis]
    if others:
        widest = max(others, key=lambda a: max(y.chunks[a]))
        target[widest] = max(1, -(-max(y.chunks[widest]) // len(y.chunks[axis])))
    return target


def _pieces(y, axis, method):
    """For each chunk along axis that holds a segment: the segments [s, e) it answers for
    (those from its points, the last chunk's ending one short at the last point) and the
    points [lo, hi) it reads. A chunk of the last point alone, or of no point, answers for
    none: its x go to the chunk before."""
    edges = np.cumsum((0,) + y.chunks[axis])
    n = int(edges[-1])
    before, after = halo(method) if len(edges) > 2 else (0, 1)
    pieces = []
    for s, e in zip(edges[:-1], edges[1:]):
        s, e = int(s), min(int(e), n - 1)
        if e > s:
            pieces.append((s, e, max(0, s - before), min(n, e + after)))
    return pieces


def _along(y, axis, lo, hi):
    """y[lo:hi] along axis as one chunk, the other axes chunked as they are."""
    index = [slice(None)] * y.ndim
    index[axis] = slice(lo, hi)
    return y[tuple(index)].rechunk({axis: -1})


def evaluate(y, x, at, *, axis=-1, method="spline", ends=None, dydx=None, extrapolate=None,
             nu=0, smooth=None, rechunk=False):
    """The curves along `axis` of the dask array `y` (over the points `x`) evaluated at `at`.

    A dask array of float64: `axis` has at's length (a scalar at is an axis of one), the
    other axes are y's, chunked as y's. `method`, `ends`, `dydx` (an array of y's shape,
    chunked or not), `extrapolate` and `nu` are those of Curve and its call; `smooth` is
    True (lambda by GCV) or the keywords of spline_report.smooth (`{"lam": 0.5}`,
    `{"df": 6}`) for the smoothing spline of each series instead.
    """
    import dask.array as da

    y, x, axis, dydx = _prepare(y, x, axis, method, ends, dydx, extrapolate, smooth, rechunk)
    at = _seconds(np.atleast_1d(np.asarray(at)), "at")
    if at.ndim != 1:
        raise ValueError(f"at must be a scalar or one-dimensional, not of shape {at.shape}")
    at = np.asarray(at, dtype=np.float64)
    pieces = _pieces(y, axis, method)

    def fit(xs, series, slopes, axis=0):
        return _fit(xs, series, method, ends, slopes, extrapolate, smooth, axis=axis)

    if len(pieces) > 1:
        # The refusal of an x beyond the points (or NaN) is the whole series' one, index and
        # range included, given now rather than by the end chunk that holds it.
        Curve([x[0], x[-1]], [0.0, 0.0], method="linear", extrapolate=extrapolate)(at)
    # Each x goes to the chunk whose segments hold it: x[s] <= at < x[e], the first and the
    # last chunk taking those beyond the points too.
    owner = np.searchsorted(x[[s for s, _, _, _ in pieces[1:]]], at, side="right")
    order = np.argsort(owner, kind="stable")
    blocks = []
    checks = []
    for c, (s, e, lo, hi) in enumerate(pieces):
        mine = np.ascontiguousarray(at[order][owner[order] == c])
        xs = x[lo:hi]
        piece = da.moveaxis(_along(y, axis, lo, hi), axis, -1)
        slopes = None if dydx is None else da.moveaxis(_along(dydx, axis, lo, hi), axis, -1)

        def block_values(yb, db=None, block_info=None, xs=xs, mine=mine, lo=lo):
            return _each_curve(yb, db, block_info, lo, xs, fit,
                               lambda curve: curve(mine, nu=nu, threads=1), mine.shape,
                               lambda curves: curves(mine, nu=nu, threads=1))

        def block_check(yb, db=None, block_info=None, xs=xs, lo=lo):
            return _each_curve(yb, db, block_info, lo, xs, fit, lambda curve: 0.0, (1,))

        args = (piece,) if slopes is None else (piece, slopes)
        if mine.size == 0 and not (c == 0 and at.size == 0):
            # A chunk that holds none of at still builds its curves, so that a series the
            # whole curve would refuse is refused: a column of zeros that the answer waits on.
            checks.append(da.map_blocks(block_check, *args, dtype=np.float64,
                                        chunks=piece.chunks[:-1] + ((1,),)))
            continue
        chunks = piece.chunks[:-1] + ((mine.size,),)
        blocks.append(da.map_blocks(block_values, *args, chunks=chunks, dtype=np.float64))
    out = blocks[0] if len(blocks) == 1 else da.concatenate(blocks, axis=-1)
    if checks:
        out = da.map_blocks(_first, out, *checks, dtype=np.float64)
    if not np.array_equal(order, np.arange(order.size)):
        # at in its own order: the answers gathered into one chunk along it, then permuted.
        out = out.rechunk({out.ndim - 1: -1})[..., np.argsort(order, kind="stable")]
    return da.moveaxis(out, -1, axis)


def coefficients(y, x, *, axis=-1, method="spline", ends=None, dydx=None, smooth=None,
                 rechunk=False):
    """Each segment's a, b, c, d of the curves along `axis` (scipy's PPoly.c order).

    A dask array of float64 whose `axis` is replaced by two, (4, n - 1), the other axes
    chunked as y's; the segments chunked as y's points are, when the method allows several
    chunks along `axis`. (The knots are x; nearest, whose pieces are not the points', is
    refused here.)
    """
    import dask.array as da

    if smooth is None and method == "nearest":
        raise ValueError('method "nearest" makes knots of its own between the points, so '
                         "its pieces are not the segments of x: use Curve(...).c and .x")
    y, x, axis, dydx = _prepare(y, x, axis, method, ends, dydx, None, smooth, rechunk)
    pieces = _pieces(y, axis, method)

    def fit(xs, series, slopes, axis=0):
        return _fit(xs, series, method, ends, slopes, None, smooth, axis=axis)

    blocks = []
    for first, last, lo, hi in pieces:
        xs = x[lo:hi]
        piece = da.moveaxis(_along(y, axis, lo, hi), axis, -1)
        slopes = None if dydx is None else da.moveaxis(_along(dydx, axis, lo, hi), axis, -1)

        def block_coefficients(yb, db=None, block_info=None, xs=xs, lo=lo,
                               take=slice(first - lo, last - lo)):
            # The batched curve's c is (4, segments, series...): the series' axes first here.
            return _each_curve(
                yb, db, block_info, lo, xs, fit, lambda curve: curve.c[:, take],
                (4, take.stop - take.start),
                lambda curves: np.ascontiguousarray(np.moveaxis(curves.c[:, take], (0, 1),
                                                                (-2, -1))))

        args = (piece,) if slopes is None else (piece, slopes)
        chunks = piece.chunks[:-1] + ((4,), (last - first,))
        blocks.append(da.map_blocks(block_coefficients, *args, chunks=chunks,
                                    dtype=np.float64, new_axis=piece.ndim))
    out = blocks[0] if len(blocks) == 1 else da.concatenate(blocks, axis=-1)
    return da.moveaxis(out, (-2, -1), (axis, axis + 1))


# Long-form frames.


def _keys(by):
    return [by] if isinstance(by, (str, numbers.Number)) else list(by)


# The columns _frame_apply numbers a frame's rows by: its partition, and the row within it.
_PARTITION = "__spline_report_partition"
_ROW = "__spline_report_row"


def _numbered(part, partition_info=None):
    """The rows of a partition with their place in the whole frame, in two columns."""
    number = 0 if partition_info is None else partition_info["number"]
    return part.assign(**{_PARTITION: np.full(len(part), number, dtype=np.int64),
                          _ROW: np.arange(len(part), dtype=np.int64)})


def _group_points(group, x, y, extra=()):
    # Sorted by x, equal x in the order of the frame's rows (as --sort keeps lines), which a
    # shuffle of the groups does not keep by itself.
    ordered = group.sort_values([x, _PARTITION, _ROW], kind="mergesort")
    xs = _seconds(ordered[x].to_numpy())
    return xs, ordered[y].to_numpy(), [ordered[c].to_numpy() for c in extra]


def _frame_apply(frame, by, columns, make, dtypes):
    """frame.groupby(by).apply of make(group) -> {column: values}, as a dask DataFrame whose
    first columns are the group's key."""
    import pandas as pd

    keys = _keys(by)

    def per_group(group):
        if len(group) == 0:  # a category of a categorical key that no row has
            return meta
        key = tuple(group[k].iloc[0] for k in keys)
        try:
            found = make(group)
        except ValueError as error:
            shown = key[0] if len(key) == 1 else key
            raise ValueError(f"group {shown!r}: {error}") from None
        length = len(next(iter(found.values()))) if found else 0
        table = {k: pd.Series([v] * length, dtype=group[k].dtype) for k, v in zip(keys, key)}
        for name in columns:
            table[name] = pd.Series(found[name], dtype=dtypes[name])
        return pd.DataFrame(table)

    meta = pd.DataFrame({**{k: pd.Series([], dtype=frame[k].dtype) for k in keys},
                         **{name: pd.Series([], dtype=dtypes[name]) for name in columns}})
    frame = frame.map_partitions(_numbered, meta=_numbered(frame._meta))
    return frame.groupby(keys, group_keys=False, observed=True).apply(per_group, meta=meta)


def _grid_x(first, last, count):
    """The x of --grid N: first + ((last - first) * i) / (N - 1), never above last, the last
    exactly last."""
    i = np.arange(count, dtype=np.float64)
    xs = np.minimum(first + ((last - first) * i) / float(count - 1), last)
    xs[-1] = last
    return xs


def _every_x(first, last, step):
    """The x of --every STEP: first + i * step up to last, the count found with the rows'
    own x."""
    k = int(np.floor((last - first) / step))
    while k > 0 and first + float(k) * step > last:
        k -= 1
    while first + float(k + 1) * step <= last:
        k += 1
    return first + np.arange(k + 1, dtype=np.float64) * step


# A step of months, quarters or years, as --every's 1mo, 1q and 1y, and pandas' M and Y
# (which it reads as a minute and 365.2425 days): not a fixed number of seconds.
_CALENDAR_STEP = re.compile(r"\s*\+?[0-9.]+\s*(mo|q|Q|y|Y|M)\s*")


def _step_seconds(every):
    if isinstance(every, str):
        import pandas as pd

        if _CALENDAR_STEP.fullmatch(every):
            raise ValueError(
                f"every {every!r} is a step by the calendar (months, quarters or years), "
                "which frame_evaluate does not take: give a duration, such as '15min', '6h', "
                "'7d' or '2w'")

        every = pd.Timedelta(every)
    if hasattr(every, "total_seconds") or isinstance(every, np.timedelta64):
        ns = np.timedelta64(every, "ns").astype(np.int64)
        whole, part = divmod(int(ns), 1_000_000_000)
        return float(whole) + float(part) / 1e9
    return float(every)


def _group_fitter(x, y, method, ends, dydx, extrapolate, smooth, w, ties):
    """The function that makes a group's curve from its rows: its x and y columns, and the
    columns dydx (hermite's slopes) and w (the smoothing spline's weights) where named."""
    extra = [c for c in (dydx, w) if c is not None]

    def fitted(group):
        xs, ys, more = _group_points(group, x, y, extra)
        slopes = more[0] if dydx is not None else None
        weights = more[-1] if w is not None else None
        return _fit(xs, ys, method, ends, slopes, extrapolate, smooth, weights, ties)

    return fitted


def frame_evaluate(frame, by, x, y, *, at=None, grid=None, every=None, nu=0, method="spline",
                   ends=None, dydx=None, extrapolate=None, smooth=None, w=None, ties=None):
    """Each group's curve evaluated at `at` (the same x for every group), at `grid` evenly
    spaced x from its first x to its last, or every `every` from its first x: a dask
    DataFrame of the key columns, x and y (the value, or the derivative nu). `dydx` and `w`
    name columns (hermite's slopes, the smoothing spline's weights)."""
    if sum(v is not None for v in (at, grid, every)) != 1:
        raise ValueError("give one of at, grid or every")
    dates = np.issubdtype(frame[x].dtype, np.datetime64)
    step = None if every is None else _step_seconds(every)
    if step is not None and not (np.isfinite(step) and step > 0):
        raise ValueError(f"every must be a positive step, not {every!r}")
    if grid is not None and (isinstance(grid, bool) or not isinstance(grid, numbers.Integral)
                             or not 2 <= grid <= 1_000_000_000):
        raise ValueError(f"grid must be a whole number from 2 to 1000000000, not {grid!r}")
    fixed = (None if at is None
             else np.asarray(_seconds(np.atleast_1d(at), "at"), dtype=np.float64))
    fitted = _group_fitter(x, y, method, ends, dydx, extrapolate, smooth, w, ties)

    def make(group):
        curve = fitted(group)
        if fixed is not None:
            where = fixed
        elif grid is not None:
            where = _grid_x(curve.x[0], curve.x[-1], int(grid))
        else:
            where = _every_x(curve.x[0], curve.x[-1], step)
        values = np.asarray(curve(where, nu=nu, threads=1), dtype=np.float64)
        return {x: _dates(where) if dates else where, y: values}

    return _frame_apply(frame, by, [x, y], make,
                        {x: "datetime64[ns]" if dates else "float64", y: "float64"})


def frame_coefficients(frame, by, x, y, *, method="spline", ends=None, dydx=None, smooth=None,
                       w=None, ties=None):
    """Each group's segments: the key columns, segment (from 0), x (its left knot) and the
    coefficients a, b, c, d of a(t^3) + b(t^2) + c t + d, t = x - x[segment]."""
    dates = np.issubdtype(frame[x].dtype, np.datetime64)
    fitted = _group_fitter(x, y, method, ends, dydx, None, smooth, w, ties)

    def make(group):
        curve = fitted(group)
        c = curve.c
        knots = np.asarray(curve.x[: c.shape[1]])
        return {"segment": np.arange(c.shape[1], dtype=np.int64),
                x: _dates(knots) if dates else knots,
                "a": c[0], "b": c[1], "c": c[2], "d": c[3]}

    names = ["segment", x, "a", "b", "c", "d"]
    dtypes = dict.fromkeys(names, "float64")
    dtypes["segment"] = "int64"
    dtypes[x] = "datetime64[ns]" if dates else "float64"
    return _frame_apply(frame, by, names, make, dtypes)


def frame_roots(frame, by, x, y, *, value=0.0, method="spline", ends=None, dydx=None,
                smooth=None, w=None, ties=None):
    """Every x where each group's curve equals `value`, within its points: the key columns
    and x."""
    dates = np.issubdtype(frame[x].dtype, np.datetime64)
    fitted = _group_fitter(x, y, method, ends, dydx, None, smooth, w, ties)

    def make(group):
        curve = fitted(group)
        roots = np.asarray(curve.solve(value), dtype=np.float64)
        return {x: _dates(roots) if dates else roots}

    return _frame_apply(frame, by, [x], make,
                        {x: "datetime64[ns]" if dates else "float64"})


def frame_extrema(frame, by, x, y, *, method="spline", ends=None, dydx=None, smooth=None,
                  w=None, ties=None):
    """Each group's turns: the key columns, x, y and is_max."""
    dates = np.issubdtype(frame[x].dtype, np.datetime64)
    fitted = _group_fitter(x, y, method, ends, dydx, None, smooth, w, ties)

    def make(group):
        curve = fitted(group)
        at, values, is_max = curve.extrema()
        at = np.asarray(at, dtype=np.float64)
        return {x: _dates(at) if dates else at, y: np.asarray(values, dtype=np.float64),
                "is_max": np.asarray(is_max, dtype=bool)}

    return _frame_apply(frame, by, [x, y, "is_max"], make,
                        {x: "datetime64[ns]" if dates else "float64", y: "float64",
                         "is_max": "bool"})


def frame_curves(frame, by, x, y, *, method="spline", ends=None, dydx=None, extrapolate=None,
                 smooth=None, w=None, ties=None):
    """Each group's curve itself: the key columns and curve, a Curve (or SmoothCurve) object
    that pickles by its points and rules, to bring back from the workers or hand to later
    tasks. A datetime64 x column is seconds since 1970 in the curve, as with --time."""
    fitted = _group_fitter(x, y, method, ends, dydx, extrapolate, smooth, w, ties)

    def make(group):
        return {"curve": [fitted(group)]}

    return _frame_apply(frame, by, ["curve"], make, {"curve": "object"})


def frame_smoothing(frame, by, x, y, *, w=None, lam=None, df=None):
    """Each group's smoothing spline: the key columns, lam, df, gcv, rss and merged (lambda
    by GCV when neither lam nor df is given)."""
    options = {k: v for k, v in (("lam", lam), ("df", df)) if v is not None}
    extra = [w] if w is not None else []

    def make(group):
        xs, ys, more = _group_points(group, x, y, extra)
        fit = spline_report.smooth(xs, ys, more[0] if w is not None else None, **options)
        return {"lam": [fit.lam], "df": [fit.df], "gcv": [fit.gcv], "rss": [fit.rss],
                "merged": [int(fit.merged)]}

    names = ["lam", "df", "gcv", "rss", "merged"]
    dtypes = {"lam": "float64", "df": "float64", "gcv": "float64", "rss": "float64",
              "merged": "int64"}
    return _frame_apply(frame, by, names, make, dtypes)
