"""read_points tells tabs and blanks apart as the program does, and takes the separator given."""

import pytest

import spline_report
from conftest import bits

# gnuplot's columns: a tab, then runs of spaces; a tab-separated file with spaces in its text.
MIXED = "# T R\n39.471\t1.03307     1.0 \t0.98765     0.010\n40\t1.5     1.0 \t-2     0.010\n"
SITES = "site\tx\ty\nsite 1\t0.5\t10\nsite 2\t1\t20 \n"

# The text, the keywords, and the points worked out by hand from the text.
READINGS = [
    (MIXED, {"columns": (1, 2)}, [(39.471, 1.03307), (40.0, 1.5)]),
    (MIXED, {"columns": (1, 4), "separator": "blanks"}, [(39.471, 0.98765), (40.0, -2.0)]),
    (SITES, {"columns": ("x", "y")}, [(0.5, 10.0), (1.0, 20.0)]),
    (SITES, {"columns": (2, 3), "separator": "tab"}, [(0.5, 10.0), (1.0, 20.0)]),
    ("x;y\n1,5;2\n3;4,25\n", {"separator": "semicolon", "decimal_comma": True},
     [(1.5, 2.0), (3.0, 4.25)]),
    ("1 ,2\n3,4\n", {"separator": "comma"}, [(1.0, 2.0), (3.0, 4.0)]),
]


@pytest.mark.parametrize("text,keywords,points", READINGS)
def test_read_points_splits_fields_as_the_program_does(tmp_path, run_program, text, keywords,
                                                        points):
    path = tmp_path / "points.txt"
    path.write_text(text)
    x, y = spline_report.read_points(path, **keywords)
    assert list(zip(x.tolist(), y.tolist())) == points
    args = ["--exact", "--sections", "input", "--method", "pchip"]
    if "columns" in keywords:
        args += ["--columns", ",".join(map(str, keywords["columns"]))]
    if "separator" in keywords:
        args += ["--separator", keywords["separator"]]
    if keywords.get("decimal_comma"):
        args += ["--decimal-comma"]
    report = run_program(*args, path)
    assert [(bits(a), bits(b)) for a, b in zip(x, y)] == [
        (bits(row[1]), bits(row[2])) for row in report["input data"]]


HINT = '; choose with separator="tab" or separator="blanks"'
READ_REFUSALS = [
    ("site 1\t1.0 2.0\t3\t4\n", {"columns": (3, 4)},
     ":1: tabs and blanks separate the fields differently: at tabs, '1.0 2.0' is one field" + HINT),
    (SITES + "site 3\t2 3\t5\n", {"columns": ("x", "y")},
     ":4: tabs and blanks separate the fields differently: at tabs, '2 3' is one field" + HINT),
    (MIXED, {"columns": (1, 2), "separator": "tab"}, ":2: y is not a number: '1.03307     1.0'"),
    ("1\t2\n3 4\n", {"separator": "tab"},
     ':2: fields separated by blanks, but separator="tab" separates them by tabs'),
]


@pytest.mark.parametrize("text,keywords,message", READ_REFUSALS)
def test_read_points_refuses_what_the_program_refuses(tmp_path, text, keywords, message):
    path = tmp_path / "points.txt"
    path.write_text(text)
    with pytest.raises(ValueError) as refused:
        spline_report.read_points(path, **keywords)
    assert str(refused.value) == str(path) + message


def test_a_separator_is_one_of_four_names(tmp_path):
    path = tmp_path / "points.txt"
    path.write_text("1,2\n3,4\n")
    with pytest.raises(ValueError, match=r"^separator: unknown separator 'space' \(the "
                                         r"separators are comma, semicolon, tab and blanks\)$"):
        spline_report.read_points(path, separator="space")
    with pytest.raises(TypeError, match="separator"):
        spline_report.read_points(path, separator=1)
    with pytest.raises(ValueError, match="commas do not separate the fields when they are "
                                         "decimal commas"):
        spline_report.read_points(path, separator="comma", decimal_comma=True)
