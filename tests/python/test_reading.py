"""read_points reads a file by the program's rules: R's and pandas' tables with row names by
their names, a first line that could be a header or points refused unless header= says
which. The expected numbers are those R wrote, or pandas' own reading of the same file."""

import os
import shutil
import subprocess

import pytest

import spline_report

from conftest import bits

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data")

# R's pressure data, the first six rows, as R's print() shows them.
TEMPERATURE = [0.0, 20.0, 40.0, 60.0, 80.0, 100.0]
PRESSURE = [0.0002, 0.0012, 0.006, 0.03, 0.09, 0.27]


def same_bits(values, expected):
    return [bits(v) for v in values] == [bits(e) for e in expected]


@pytest.mark.parametrize(
    "name", ["r_pressure_table.txt", "r_pressure.csv", "pandas_pressure.csv"]
)
def test_tables_with_row_names_read_by_name(name):
    x, y = spline_report.read_points(
        os.path.join(DATA, name), columns=("temperature", "pressure")
    )
    assert same_bits(x, TEMPERATURE) and same_bits(y, PRESSURE)
    # The names in the other order give the other field.
    x, y = spline_report.read_points(
        os.path.join(DATA, name), columns=("pressure", "temperature")
    )
    assert same_bits(x, PRESSURE) and same_bits(y, TEMPERATURE)


def test_a_header_one_field_short_reads_as_pandas_reads_it(tmp_path):
    pandas = pytest.importorskip("pandas")
    path = tmp_path / "table.txt"
    path.write_text('"a" "b" "c"\n"r1" 1 0.5 -2\n"r2" 2 0.25 1e-3\n"r3" 3 0.125 7\n"r4" 4 1 8\n')
    # pandas, like R's read.table, takes the first field as the row names.
    frame = pandas.read_csv(path, sep=r"\s+")
    for columns in [("a", "b"), ("a", "c"), ("b", "a")]:
        x, y = spline_report.read_points(path, columns=columns, sort=True)
        order = frame.sort_values(columns[0])
        assert same_bits(x, order[columns[0]]) and same_bits(y, order[columns[1]])


def test_a_frame_that_pandas_writes_reads_by_name(tmp_path):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(
        {"t": [0.5, 1.0, 2.0, 3.5], "note": ["a", "b c", "d,e", ""], "v": [1e-3, -2.0, 0.1, 7.0]},
        index=["p", "q", "r", "s"],
    )
    path = tmp_path / "frame.csv"
    frame.to_csv(path)
    x, y = spline_report.read_points(path, columns=("t", "v"))
    assert same_bits(x, frame["t"]) and same_bits(y, frame["v"])


def test_a_table_that_r_writes_reads_by_name(tmp_path):
    rscript = shutil.which("Rscript")
    if rscript is None:
        pytest.skip("no Rscript (r-base-core)")
    path = tmp_path / "pressure.txt"
    subprocess.run([rscript, "-e", f'write.table(pressure, "{path}")'], check=True)
    x, y = spline_report.read_points(path, columns=("temperature", "pressure"))
    # R's own reading of its file, every digit that tells the doubles apart.
    program = (
        f'd <- read.table("{path}"); '
        'cat(sprintf("%.17g %.17g", d$temperature, d$pressure), sep="\\n")'
    )
    shown = subprocess.run(
        [rscript, "-e", program],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.split()
    assert same_bits(x, [float(v) for v in shown[0::2]])
    assert same_bits(y, [float(v) for v in shown[1::2]])


def test_a_first_line_that_could_be_a_header_or_points(tmp_path):
    path = os.path.join(DATA, "fertility_years.csv")
    with pytest.raises(ValueError) as refused:
        spline_report.read_points(path, columns=(3, 4))
    assert str(refused.value) == (
        path + ":1: the first line may be a header or data: x and y are numbers, but field 1 "
        "is not: 'Country Name'; say which with header=True or header=False"
    )
    x, y = spline_report.read_points(path, columns=(3, 4), header=True)
    assert same_bits(x, [3.109, 4.82, 6.489, 7.45, 7.478])
    assert same_bits(y, [3.1, 4.655, 6.401, 7.45, 7.524])
    x, y = spline_report.read_points(path, columns=(3, 4), header=False, sort=True)
    assert same_bits(x, [3.109, 4.82, 6.489, 7.45, 7.478, 1960.0])
    numbers = tmp_path / "numbers.csv"
    numbers.write_text("1960,1961\n1,2\n3,4\n")
    x, y = spline_report.read_points(numbers, header=True)
    assert same_bits(x, [1.0, 3.0]) and same_bits(y, [2.0, 4.0])
    with pytest.raises(TypeError, match="header"):
        spline_report.read_points(numbers, header="yes")


@pytest.mark.parametrize(
    "form, texts",
    [
        ("%m/%d/%Y", ["2/27/2003", "03/01/2003", "3/15/2003"]),
        ("%Y%m%d", ["19580329", "19580401", "19581231"]),
        ("%b-%d-%Y", ["Jan-1-1995", "FEB-28-1995", "march-1-1995"]),
        ("%m/%d/%y %H:%M", ["01/06/93 06:30", "01/06/93 18:00", "1/7/93 0:05"]),
    ],
)
def test_a_time_format_reads_x_as_python_reads_the_same_dates(tmp_path, form, texts):
    import datetime

    path = tmp_path / "dates.csv"
    path.write_text("when,value\n" + "".join(f"{t},{i}\n" for i, t in enumerate(texts)))
    x, y = spline_report.read_points(path, time=True, time_format=form)
    # strptime's %b wants a month's name or its first three letters; Python's takes any case.
    epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
    expected = [
        (datetime.datetime.strptime(t.replace("march", "Mar"), form)
         .replace(tzinfo=datetime.timezone.utc) - epoch).total_seconds()
        for t in texts
    ]
    assert x.tolist() == expected and y.tolist() == [0.0, 1.0, 2.0]


@pytest.mark.parametrize(
    "arguments, error, words",
    [
        ({"time": True, "time_format": "%d.%m.%G"}, ValueError,
         "time_format: '%d.%m.%G': '%G' is not a field"),
        ({"time_format": "%m/%d/%Y"}, ValueError, "time_format is for time=True"),
        ({"time": True, "time_format": 7}, TypeError, "time_format must be a str"),
        ({"time": True, "time_format": "%m/%d/%Y"}, ValueError,
         r"dates.csv:3: x is not a date of the form '%m/%d/%Y': '2/30/2003' \(February 2003"),
    ],
)
def test_a_time_format_is_refused_as_the_program_refuses_it(tmp_path, arguments, error, words):
    path = tmp_path / "dates.csv"
    path.write_text("when,value\n2/27/2003,1\n2/30/2003,2\n3/3/2003,3\n")
    with pytest.raises(error, match=words):
        spline_report.read_points(path, **arguments)


def test_a_time_format_with_several_y_columns_is_refused_for_none_of_them(tmp_path):
    # A refusal of the arguments is theirs, not the first y column's; one of a line of the
    # file names the column read.
    path = tmp_path / "dates.csv"
    path.write_text("when,a,b\n2/27/2003,1,2\n2/30/2003,2,3\n3/3/2003,3,4\n")
    with pytest.raises(ValueError, match=r"^time_format is for time=True$"):
        spline_report.read_points(path, columns=("when", "a", "b"), time_format="%m/%d/%Y")
    with pytest.raises(ValueError, match=r"^time_format: '%d.%m.%G': '%G' is not a field"):
        spline_report.read_points(path, columns=("when", "a", "b"), time=True,
                                  time_format="%d.%m.%G")
    with pytest.raises(ValueError, match=r"^y column 'a': .*dates.csv:3: x is not a date of the "
                                         r"form '%m/%d/%Y': '2/30/2003'"):
        spline_report.read_points(path, columns=("when", "a", "b"), time=True,
                                  time_format="%m/%d/%Y")
