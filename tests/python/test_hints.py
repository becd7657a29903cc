"""The refusals of read_points and Curve suggest Python's arguments, never the program's options,
and following a suggestion reads the file."""

import pytest

import spline_report

TIES = ('(to merge points of equal x, use equal_x=True, then ties="mean", "first" or "last" in'
        ' Curve(...), or smooth(...))')
MIXED = "a\tb\n39.471\t1.03307     1.0 \t0.98765     0.010\n40\t1.5     1.0 \t-2     0.010\n"
R_CSV = '"","temperature","pressure"\n"1",0,0.0002\n"2",20,0.0012\n"3",40,0.006\n'

# The text, the keywords, the message after the path, and the keywords that the message
# suggests, which read the file (None where it suggests none).
HINTS = [
    ("x,y\n1,2\n1,3\n2,4\n", {}, ":3: x = 1 is not greater than x = 1 on line 2 " + TIES,
     {"equal_x": True}),
    ("x,y\n1,2\n2,4\n1,3\n", {"sort": True}, ":4: x = 1 is the x of line 2 too " + TIES,
     {"equal_x": True}),
    ("2,1\n1,2\n", {}, ":2: x = 1 is not greater than x = 2 on line 1 (to sort the points by x,"
     " use sort=True)", {"sort": True}),
    (R_CSV, {}, ":2: 3 fields, but x and y are 2 (the first field looks like row names: the"
     ' header\'s first name is empty); choose them with columns (such as columns=("temperature",'
     ' "pressure"))', {"columns": ("temperature", "pressure")}),
    ("1,2,3\n2,3,4\n", {}, ":1: 3 fields, but x and y are 2; choose them with columns (such as"
     " columns=(1, 2))", {"columns": (1, 2)}),
    ("Country,1960,1961\nA,2,3\nB,3,4\n", {"columns": (2, 3)}, ":1: the first line may be a"
     " header or data: x and y are numbers, but field 1 is not: 'Country'; say which with"
     " header=True or header=False", {"header": True}),
    (MIXED, {"columns": (1, 2)}, ":2: tabs and blanks separate the fields differently: at tabs,"
     " '1.03307     1.0' is one field; choose with separator=\"tab\" or separator=\"blanks\"",
     {"separator": "blanks"}),
    ("1,2\n2,3\n", {"separator": "tab"}, ':1: fields separated by commas, but separator="tab"'
     " separates them by tabs", None),
    ("1,2\n2,NA\n3,3\n", {}, ":2: y is not a number: 'NA' (to leave out lines with missing"
     " values, use skip_missing=True)", {"skip_missing": True}),
    ("1;2,5\n2;3,5\n", {}, ":1: the numbers have decimal commas, such as '2,5'; read them with"
     " decimal_comma=True", {"decimal_comma": True}),
    ("1,2\n", {"decimal_comma": True}, ":1: missing y (with decimal_comma=True, commas separate"
     " no fields)", None),
    ("1;2.5\n2;3\n", {"decimal_comma": True}, ":1: y is not a number: '2.5' (with"
     " decimal_comma=True, a '.' is not allowed: it may separate thousands)", None),
]


@pytest.mark.parametrize("text,keywords,message,follow", HINTS)
def test_read_points_hints_name_its_arguments(tmp_path, text, keywords, message, follow):
    path = tmp_path / "points.txt"
    path.write_text(text)
    with pytest.raises(ValueError) as refused:
        spline_report.read_points(path, **keywords)
    assert str(refused.value) == str(path) + message
    if follow is not None:
        spline_report.read_points(path, **{**keywords, **follow})


# Points, keywords of Curve, and its message: the hint only where an x equals the one before
# (not for x and y of different sizes, whose last x here repeats the one before it).
CURVES = [
    ([0, 1, 1, 2, 3], [1, 2, 3, 4, 5], {}, "point 2: x = 1 is not greater than x = 1 of point 1"
     ' (to merge points of equal x, use ties="mean", "first" or "last" in Curve(...), or'
     " smooth(...))"),
    ([0, 2, 1, 3], [1, 2, 3, 4], {}, "point 2: x = 1 is not greater than x = 2 of point 1"),
    ([0, 1, 1, 2, 3], [1, 2, 3, 4, 5], {"method": "pchip", "ties": "refuse"},
     "point 2: x = 1 is not greater than x = 1 of point 1 (to merge points of equal x, use"
     ' ties="mean", "first" or "last" in Curve(...), or smooth(...))'),
    ([0, 1, 2, 3, 3], [1, 2, 3, 4], {}, "5 x values but 4 y values"),
]


@pytest.mark.parametrize("x,y,keywords,message", CURVES)
def test_curve_hints_at_ties_for_equal_x_alone(x, y, keywords, message):
    with pytest.raises(ValueError) as refused:
        spline_report.Curve(x, y, **keywords)
    assert str(refused.value) == message
    if "(to merge" in message:
        spline_report.Curve(x, y, **{**keywords, "ties": "mean"})
        spline_report.smooth(x, y)
