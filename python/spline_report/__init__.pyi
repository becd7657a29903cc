from os import PathLike
from typing import Any, Literal, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

# The names are the library's, listed at run time in methods, ends_kinds and
# extrapolate_rules; a name that is not there is a ValueError.
_Ends = Union[str, Tuple[str, float, float]]
_Method = str
_Extrapolate = Union[None, bool, str]
_Ties = Literal["refuse", "mean", "first", "last"]
_Column = Union[int, str]
_Real = Union[float, int, np.floating, np.integer, np.bool_]

__version__: str
methods: Tuple[str, ...]
ends_kinds: Tuple[str, ...]
extrapolate_rules: Tuple[str, ...]

class Curve:
    def __init__(
        self,
        x: npt.ArrayLike,
        y: npt.ArrayLike,
        ends: _Ends | None = None,
        method: _Method = "spline",
        dydx: npt.ArrayLike | None = None,
        extrapolate: _Extrapolate = None,
        ties: _Ties | None = None,
        axis: int = 0,
        skip_missing: bool = False,
        threads: int | None = None,
    ) -> None: ...
    @overload
    def __call__(
        self, x: _Real, nu: int = 0, extrapolate: _Extrapolate = None, threads: int | None = None
    ) -> float: ...
    @overload
    def __call__(
        self,
        x: npt.ArrayLike,
        nu: int = 0,
        extrapolate: _Extrapolate = None,
        threads: int | None = None,
    ) -> npt.NDArray[np.float64]: ...
    def integrate(
        self, a: _Real, b: _Real, extrapolate: _Extrapolate = None
    ) -> float | npt.NDArray[np.float64]: ...
    def solve(
        self,
        y: _Real = 0.0,
        lo: _Real | None = None,
        hi: _Real | None = None,
        extrapolate: _Extrapolate = None,
    ) -> npt.NDArray[np.float64]: ...
    def extrema(
        self,
    ) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64], npt.NDArray[np.bool_]]: ...
    def __len__(self) -> int: ...
    def __reduce__(self) -> Tuple[type, Tuple[object, ...]]: ...
    def _repr_svg_(self) -> str | None: ...
    def derivative(self, nu: int = 1) -> Curve | Derivative: ...
    def antiderivative(self, nu: int = 1) -> Antiderivative: ...
    def to_ppoly(self) -> Any: ...
    @property
    def shape(self) -> Tuple[int, ...]: ...
    @property
    def axis(self) -> int: ...
    def to_svg(
        self,
        *,
        title: Optional[str] = None,
        x_label: Optional[str] = None,
        y_label: Optional[str] = None,
        log_x: bool = False,
        log_y: bool = False,
        width: int = 800,
        height: int = 500,
    ) -> str: ...
    @property
    def x(self) -> npt.NDArray[np.float64]: ...
    @property
    def y(self) -> npt.NDArray[np.float64]: ...
    @property
    def c(self) -> npt.NDArray[np.float64]: ...
    @property
    def method(self) -> _Method: ...
    @property
    def ends(self) -> _Ends | None: ...
    @property
    def extrapolate(self) -> str | None: ...

class SmoothCurve(Curve):
    def __init__(
        self,
        x: npt.ArrayLike,
        y: npt.ArrayLike,
        w: npt.ArrayLike | None = None,
        lam: _Real | None = None,
        df: _Real | None = None,
        extrapolate: _Extrapolate = None,
        axis: int = 0,
        skip_missing: bool = False,
        threads: int | None = None,
    ) -> None: ...
    @property
    def lam(self) -> float | npt.NDArray[np.float64]: ...
    @property
    def df(self) -> float | npt.NDArray[np.float64]: ...
    @property
    def gcv(self) -> float | npt.NDArray[np.float64]: ...
    @property
    def rss(self) -> float | npt.NDArray[np.float64]: ...
    @property
    def merged(self) -> int | npt.NDArray[np.float64]: ...
    @property
    def cv(self) -> float: ...
    @property
    def sigma2(self) -> float: ...
    @property
    def leverages(self) -> npt.NDArray[np.float64]: ...
    @property
    def residuals(self) -> npt.NDArray[np.float64]: ...
    @overload
    def se(self, x: _Real, *, extrapolate: _Extrapolate = None) -> float: ...
    @overload
    def se(self, x: npt.ArrayLike, *, extrapolate: _Extrapolate = None) -> npt.NDArray[np.float64]: ...
    def band(
        self,
        x: npt.ArrayLike,
        level: float = 0.95,
        *,
        kind: Literal["confidence", "prediction"] = "confidence",
        extrapolate: _Extrapolate = None,
    ) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...

class Derivative:
    curve: Curve
    nu: int
    def __init__(self, curve: Curve, nu: int) -> None: ...
    def __call__(
        self, x: npt.ArrayLike, nu: int = 0, extrapolate: _Extrapolate = None,
        threads: int | None = None,
    ) -> Any: ...
    def derivative(self, nu: int = 1) -> Curve | Derivative: ...
    def antiderivative(self, nu: int = 1) -> Derivative: ...

class Antiderivative:
    curve: Curve
    def __init__(self, curve: Curve) -> None: ...
    def __call__(self, x: npt.ArrayLike, nu: int = 0, extrapolate: _Extrapolate = None) -> Any: ...
    def derivative(self, nu: int = 1) -> Curve | Derivative: ...

def smooth(
    x: npt.ArrayLike,
    y: npt.ArrayLike,
    w: npt.ArrayLike | None = None,
    *,
    lam: _Real | Literal["gcv", "cv"] | None = None,
    df: _Real | None = None,
    extrapolate: _Extrapolate = None,
    axis: int = 0,
    skip_missing: bool = False,
    threads: int | None = None,
) -> SmoothCurve: ...
def read_points(
    path: Union[str, bytes, PathLike[str], PathLike[bytes]],
    columns: Sequence[_Column] | None = None,
    decimal_comma: bool = False,
    sort: bool = False,
    skip_missing: bool = False,
    threads: int | None = None,
    equal_x: bool = False,
    header: bool | None = None,
    separator: Literal["comma", "semicolon", "tab", "blanks"] | None = None,
    *,
    time: bool = False,
    missing: Sequence[str] | None = None,
    weights: _Column | Sequence[_Column] | None = None,
    slopes: _Column | Sequence[_Column] | None = None,
    group: _Column | None = None,
    time_format: str | None = None,
) -> Any: ...
