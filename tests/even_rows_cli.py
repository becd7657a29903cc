"""--grid and --every against --at: the x values of their rows are those written out here
with Python's floats (the formulas of docs/questions.md, each operation in its order), and each row
is the row --at gives for the same x, value, slope and second derivative to the last digit
(--exact).

Usage: even_rows_cli.py PROGRAM DATA_DIR DOCS_DIR (where docs/hourly.csv is). SPLINE_REPORT_EMULATOR, if set, is a command line
that PROGRAM is run under."""

import os
import sys

from program_run import run, summary


def points_range(path):
    xs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.replace(",", " ").split()
            if not fields or line.startswith("#"):
                continue
            try:
                xs.append(float(fields[0]))
            except ValueError:
                continue  # the header
    return xs[0], xs[-1]


def grid_x(first, last, count):
    xs = [min(first + ((last - first) * i) / (count - 1), last) for i in range(count - 1)]
    return xs + [last]


def every_x(first, last, step):
    xs = []
    i = 0
    while first + i * step <= last:
        xs.append(first + i * step)
        i += 1
    return xs


CASES = [
    ("small.txt", "--grid", "2"),
    ("small.txt", "--grid", "7"),
    ("small.txt", "--every", "0.3"),
    ("small.txt", "--every", "11.5"),  # exactly the width: two rows
    ("hourly.csv", "--every", "0.25"),
    ("hourly.csv", "--grid", "1000"),
]


def rows_of(text):
    """The evaluation section's rows without their numbers."""
    lines = text.rstrip("\n").split("\n")
    assert lines[0] == "evaluation", lines[:2]
    return [line.split(",", 1)[1] for line in lines[2:]]


def main(argv):
    program, data, docs = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    failures = []
    for file, option, value in CASES:
        path = os.path.join(data if os.path.exists(os.path.join(data, file)) else docs, file)
        first, last = points_range(path)
        xs = (grid_x(first, last, int(value)) if option == "--grid" else
              every_x(first, last, float(value)))
        common = ["--exact", "--derivatives", "--sections", "evaluation", path]
        made = rows_of(run(program, data, [option, value] + common))
        listed = rows_of(run(program, data, ["--at", ",".join(repr(x) for x in xs)] + common))
        if len(made) != len(xs):
            failures.append(f"{file} {option} {value}: {len(made)} rows, not {len(xs)}")
            continue
        for i, (row, x) in enumerate(zip(made, xs)):
            if float(row.split(",")[0]) != x:
                failures.append(f"{file} {option} {value}: row {i} has x {row}, not {x!r}")
                break
        if made != listed:
            failures.append(f"{file} {option} {value}: the rows differ from --at's")
    return summary(len(CASES), failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
