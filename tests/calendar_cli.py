"""Calendar steps and date forms of --time, against Python's date libraries: the x of
--every's rows by months, quarters and years are dateutil's first + relativedelta(months=k)
(the same date or the month's last day, the time of day kept), and its weeks are first +
timedelta(weeks=k), and where pandas is installed its DateOffset(months=k) gives the same
dates as dateutil; each point of a file written by a --time-format pattern is the date that
datetime.strptime reads with that pattern. Exits 77 (skipped) without dateutil.

Usage: calendar_cli.py PROGRAM. SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM
is run under."""

import os
import sys
import tempfile
from datetime import datetime, timedelta

from program_run import run, summary

try:
    from dateutil.relativedelta import relativedelta
except ImportError:
    print("dateutil is not installed (python3-dateutil): skipped")
    sys.exit(77)
try:
    import pandas
except ImportError:
    pandas = None  # the steps are checked against dateutil alone

# (first, last, --every, the months of its step, or None for two weeks)
STEPS = [
    ("2020-01-31T06:30:00", "2021-03-31T06:30:00", "1mo", 1),  # month ends, a leap February
    ("2020-01-31T06:30:00", "2021-03-31T06:30:00", "1q", 3),
    ("2020-01-31T06:30:00", "2021-03-31T06:29:59", "1mo", 1),  # the last month's row is after
    ("2020-01-31T06:30:00", "2021-03-31T06:30:00", "3mo", 3),
    ("2000-02-29T00:00:00", "2100-03-01T00:00:00", "1y", 12),  # leap days, and 2100-02-28
    ("2000-02-29T00:00:00", "2100-03-01T00:00:00", "4y", 48),
    ("1949-01-01T00:00:00", "1960-12-01T00:00:00", "1mo", 1),  # AirPassengers: 144 months
    ("1850-08-31T12:00:00", "2020-08-30T12:00:00", "1q", 3),  # a long span
    ("1969-11-30T23:59:59.500000", "1970-06-01T00:00:00", "1mo", 1),  # before 1970, a fraction
    ("2020-01-15T00:00:00", "2020-03-01T00:00:00", "2w", None),  # weeks: 14 days each
]

# (texts of the points' x, the pattern for --time-format, the pattern for Python's strptime)
FORMS = [
    (["19580329", "19580405", "19580412", "19580501", "19591231"], "%Y%m%d", "%Y%m%d"),
    (["2/27/2003", "2/28/2003", "3/1/2003", "03/02/2003", "12/31/2003"], "%m/%d/%Y", "%m/%d/%Y"),
    (["01/06/69", "01/06/93", "12/31/99", "1/1/00", "12/31/68"], "%m/%d/%y", "%m/%d/%y"),
    (["Jan-1-1995", "feb-28-1995", "MAR-1-1995", "Dec-31-1995"], "%b-%d-%Y", "%b-%d-%Y"),
    (["1995-001 00:00", "1995-060 23:59", "1996-060 12:00", "1996-366 7:05"], "%Y-%j %H:%M",
     "%Y-%j %H:%M"),
    (["2001.01.05 7:05:09", "2001.01.05 7:05:10", "2001.01.06 0:0:0", "2001.02.01 23:59:59"],
     "%Y.%m.%d %H:%M:%S", "%Y.%m.%d %H:%M:%S"),
]


def iso(moment):
    text = moment.isoformat()
    if "." in text:
        text = text.rstrip("0")
    return text + "Z"


def rows_x(text):
    lines = text.rstrip("\n").split("\n")
    return [line.split(",")[1] for line in lines[2:] if line]


def points_file(folder, name, xs):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("x,y\n")
        for i, x in enumerate(xs):
            f.write(f"{x},{(i * 7) % 5}\n")
    return path


def expected_steps(first, last, months):
    start, end = datetime.fromisoformat(first), datetime.fromisoformat(last)
    xs = []
    k = 0
    while True:
        moment = start + (relativedelta(months=k * months) if months else timedelta(weeks=2 * k))
        if moment > end:
            return xs
        xs.append(iso(moment))
        k += 1


def pandas_steps(first, last, months):
    """The same rows by pandas' DateOffset(months=k), for a step of months."""
    start, end = pandas.Timestamp(first), pandas.Timestamp(last)
    xs = []
    k = 0
    while (moment := start + pandas.DateOffset(months=k * months)) <= end:
        xs.append(iso(moment.to_pydatetime()))
        k += 1
    return xs


def main(argv):
    program = argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for n, (first, last, step, months) in enumerate(STEPS):
            a, b = datetime.fromisoformat(first), datetime.fromisoformat(last)
            xs = [a, a + (b - a) / 3, a + 2 * (b - a) / 3, b]
            path = points_file(folder, f"steps{n}.csv", [x.isoformat() for x in xs])
            try:
                made = rows_x(run(program, folder,
                                  ["--time", "--every", step, "--sections", "evaluation", path]))
            except AssertionError as error:
                failures.append(str(error))
                continue
            want = expected_steps(first, last, months)
            if pandas is not None and months and pandas_steps(first, last, months) != want:
                failures.append(f"--every {step} from {first} to {last}: pandas and dateutil "
                                "differ, the rule is not theirs")
            if made != want:
                wrong = next((i for i, (m, w) in enumerate(zip(made, want)) if m != w),
                             min(len(made), len(want)))
                failures.append(f"--every {step} from {first} to {last}: {len(made)} rows, "
                                f"{len(want)} expected; row {wrong}: "
                                f"{made[wrong:wrong + 1]} against {want[wrong:wrong + 1]}")
        for n, (texts, pattern, python_pattern) in enumerate(FORMS):
            want = sorted(datetime.strptime(t, python_pattern) for t in texts)
            ordered = sorted(texts, key=lambda t: datetime.strptime(t, python_pattern))
            path = points_file(folder, f"forms{n}.csv", ordered)
            try:
                made = rows_x(run(program, folder, ["--time", "--time-format", pattern,
                                                    "--sections", "input", path]))
            except AssertionError as error:
                failures.append(str(error))
                continue
            if made != [iso(w) for w in want]:
                failures.append(f"--time-format {pattern}: {made} against {[iso(w) for w in want]}")
    return summary(len(STEPS) + len(FORMS), failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
