"""Many series against single runs: a long file split by --group and a wide file of several y
columns give, for each series, the rows (every section, text and JSON, --exact) of a run on
that series' points alone, after the series' name; on random groupings, on 1 and 8 threads,
and from standard input. A refusal in one series names it (and the line of the whole file),
and nothing is written.

Usage: many_series_cli.py PROGRAM WORK_DIR. SPLINE_REPORT_EMULATOR, if set, is a command line
that PROGRAM is run under."""

import json
import os
import random
import shlex
import subprocess
import sys

from program_run import summary


def run(program, args, cwd, stdin=None, status=0):
    command = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", "")) + [program] + args
    result = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, text=True,
                            check=False)
    if result.returncode != status:
        raise AssertionError(f"{args}: status {result.returncode}: {result.stderr}")
    return result


# Group names a reader must take back as they were: plain, with a blank, with a quote, with
# the separator, a number.
NAMES = ["A", "b c", 'q"uote', "d,e", "7"]


def text_field(name):
    """The series column's text as a CSV reader needs it (worked out here, not taken from the
    program): quoted, quotes doubled, when it holds a separator, a quote or a blank."""
    if any(c in name for c in ',;" \t') or name == "" or name.startswith("#"):
        return '"' + name.replace('"', '""') + '"'
    return name


def csv_field(name):
    return '"' + name.replace('"', '""') + '"'


def random_series(rng, count):
    series = []
    for _ in range(count):
        n = rng.randint(5, 40)
        x = sorted(rng.sample(range(-500, 500), n))
        xs = [v / 8 + rng.random() / 16 for v in x]
        ys = [rng.uniform(-10, 10) for _ in xs]
        slopes = [rng.uniform(-3, 3) for _ in xs]
        series.append((xs, ys, slopes))
    return series


def sections_of(text):
    """The text report as {title: (column names, [rows])}."""
    parts = {}
    for block in text.rstrip("\n").split("\n\n"):
        lines = block.split("\n")
        heading = 3 if lines[0] == "coefficient" else 2
        parts[lines[0]] = (lines[heading - 1], lines[heading:])
    return parts


def split_series_rows(rows, names):
    """The rows of a section of many series, by series (their name's text field first; no
    name here is the start of another's field)."""
    by = {name: [] for name in names}
    fields = {text_field(name): name for name in names}
    for row in rows:
        for field, name in fields.items():
            if row.startswith(field + ","):
                by[name].append(row[len(field) + 1:])
                break
        else:
            raise AssertionError(f"a row of no series: {row}")
    return by


def compare_text(many, singles, names, where):
    failures = []
    parts = sections_of(many)
    for name in names:
        single = sections_of(singles[name])
        if list(single) != list(parts):
            failures.append(f"{where}: sections {list(parts)} against {list(single)}")
            continue
        for title, (columns, rows) in parts.items():
            if columns != "series," + single[title][0]:
                failures.append(f"{where}: {title}: columns {columns!r}")
            mine = split_series_rows(rows, names)[name]
            if mine != single[title][1]:
                failures.append(f"{where}: {title}: series {name!r} differs from its own run")
    # The rows stand grouped by series, in the order the series first appear.
    for title, (_, rows) in parts.items():
        order = []
        for row in rows:
            name = next(n for n in names if row.startswith(text_field(n) + ","))
            if not order or order[-1] != name:
                order.append(name)
        if order != [n for n in names if n in order]:
            failures.append(f"{where}: {title}: series out of order {order}")
    return failures


def json_order_failures(document, names, where):
    failures = []
    for title, part in document.items():
        order = []
        for row in part["rows"]:
            if not order or order[-1] != row[0]:
                order.append(row[0])
        if order != [n for n in names if n in order]:
            failures.append(f"{where}: {title}: series out of order in JSON {order}")
    return failures


def compare_json(many, singles, names, where):
    failures = []
    document = json.loads(many)
    failures += json_order_failures(document, names, where)
    for name in names:
        single = json.loads(singles[name])
        for title, part in document.items():
            if part["columns"] != ["series"] + single[title]["columns"]:
                failures.append(f"{where}: {title}: columns {part['columns']}")
            mine = [row[1:] for row in part["rows"] if row[0] == name]
            if mine != single[title]["rows"]:
                failures.append(f"{where}: {title}: series {name!r} differs in JSON")
    return failures


QUESTIONS = [
    ["--exact", "--at", "0.5,-3", "--integral", "-2,2", "--solve", "0", "--extrema", "--grid",
     "9", "--derivatives", "--extrapolate", "linear"],
    ["--exact", "--method", "pchip", "--at", "1", "--extrapolate", "constant", "--samples", "3"],
    ["--exact", "--smooth", "gcv", "--extrema"],
    ["--exact", "--method", "hermite", "--slopes", "slope", "--at", "0", "--extrapolate",
     "linear"],
]


def long_file(rng, series, names):
    """The lines of every series in a random order (each series' own order kept), with the
    line number of each series' lines; and each series' own file."""
    queue = [list(zip(*s)) for s in series]
    order = [i for i, points in enumerate(queue) for _ in points]
    rng.shuffle(order)
    lines = ["name,x,y,slope"]
    numbers = {name: [] for name in names}
    taken = [0] * len(series)
    for i in order:
        x, y, slope = queue[i][taken[i]]
        taken[i] += 1
        lines.append(f"{csv_field(names[i])},{x!r},{y!r},{slope!r}")
        numbers[names[i]].append(len(lines))
    own = {
        names[i]: "x,y,slope\n" + "".join(f"{x!r},{y!r},{s!r}\n" for x, y, s in queue[i])
        for i in range(len(series))
    }
    return "\n".join(lines) + "\n", numbers, own


def check_long(program, work, rng):
    failures = []
    count = 0
    series = random_series(rng, len(NAMES))
    text, numbers, own = long_file(rng, series, NAMES)
    with open(os.path.join(work, "long.csv"), "w", encoding="utf-8") as f:
        f.write(text)
    for name, points in own.items():
        with open(os.path.join(work, f"own-{NAMES.index(name)}.csv"), "w", encoding="utf-8") as f:
            f.write(points)
    for questions in QUESTIONS:
        columns = ["--columns", "x,y"]
        for form in ([], ["--format", "json"]):
            singles = {
                name: run(program, [f"own-{i}.csv"] + columns + questions + form, work).stdout
                for i, name in enumerate(NAMES)
            }
            outputs = []
            for threads in ("1", "8"):
                args = ["--group", "name"] + columns + questions + form + ["--threads", threads]
                outputs.append(run(program, ["long.csv"] + args, work).stdout)
                outputs.append(run(program, ["-"] + args, work, stdin=text).stdout)
            count += 4 + len(NAMES)
            where = f"--group {' '.join(questions + form)}"
            if len(set(outputs)) != 1:
                failures.append(f"{where}: threads or standard input change the report")
            compare = compare_json if form else compare_text
            # The series in the order their first lines come in the file.
            first_seen = sorted(NAMES, key=lambda name: numbers[name][0])
            failures += compare(outputs[0], singles, first_seen, where)
    # A refusal in one series: the first series refused, by the line of the whole file, and
    # nothing written. Series 3 goes down at its third point.
    broken = text.split("\n")
    bad = numbers[NAMES[3]][2]
    fields = broken[bad - 1].split(",")
    fields[-3] = "-1000"
    broken[bad - 1] = ",".join(fields)
    result = run(program, ["-", "--group", "1", "--columns", "x,y"], work,
                 stdin="\n".join(broken), status=1)
    count += 1
    expected = f"spline-report: standard input:{bad}: group 'd,e': x = -1000 is not greater than"
    if not result.stderr.startswith(expected) or result.stdout != "":
        failures.append(f"refusal: {result.stderr!r} (stdout {len(result.stdout)} chars)")
    return count, failures


def check_wide(program, work, rng):
    """Four y columns over one x, each with its own missing values, left out by
    --skip-missing: each series as --columns x,NAME alone."""
    failures = []
    count = 0
    n = 30
    xs = sorted(rng.sample(range(0, 1000), n))
    names = ["s1", "s 2", "s3", "s4"]
    rows = []
    for x in xs:
        values = [repr(rng.uniform(-5, 5)) if rng.random() > 0.15 else "NA" for _ in names]
        rows.append(",".join([repr(x / 10)] + values))
    text = "x," + ",".join(csv_field(name) for name in names) + "\n" + "\n".join(rows) + "\n"
    with open(os.path.join(work, "wide.csv"), "w", encoding="utf-8") as f:
        f.write(text)
    for questions in (QUESTIONS[0], QUESTIONS[2]):
        for form in ([], ["--format", "json"]):
            base = questions + form + ["--skip-missing"]
            singles = {
                name: run(program, ["wide.csv", "--columns", f"1,{i + 2}"] + base, work).stdout
                for i, name in enumerate(names)
            }
            outputs = [
                run(program, ["wide.csv", "--columns", "x,*"] + base, work).stdout,
                run(program, ["wide.csv", "--columns", "1,2-5", "--threads", "1"] + base,
                    work).stdout,
                run(program, ["-", "--columns", 'x,s1,"s 2",s3,s4'.replace('"', "")] + base,
                    work, stdin=text).stdout,
            ]
            count += 3 + len(names)
            where = f"wide {' '.join(base)}"
            if len(set(outputs)) != 1:
                failures.append(f"{where}: the forms of --columns, threads or standard input "
                                "change the report")
            compare = compare_json if form else compare_text
            failures += compare(outputs[0], singles, names, where)
    return count, failures


def check_weights(program, work, rng):
    """--weights and --slopes with a field for each series: each series' own field, as its
    single run takes it; and one field for all of them, the same for every series."""
    failures = []
    count = 0
    n = 12
    xs = sorted(rng.sample(range(0, 100), n))
    lines = ["x,a,b,wa,wb"]
    for x in xs:
        a, b = rng.uniform(-5, 5), rng.uniform(-5, 5)
        lines.append(f"{x},{a!r},{b!r},{rng.uniform(0.1, 3)!r},{rng.uniform(0.1, 3)!r}")
    with open(os.path.join(work, "weighted.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    for value, method in (("--weights", ["--smooth", "gcv"]),
                          ("--slopes", ["--method", "hermite"])):
        for fields in (["wa", "wb"], ["wb", "wb"]):
            args = ["weighted.csv", "--exact"] + method
            many = run(program, args + ["--columns", "x,a,b", value, ",".join(fields)],
                       work).stdout
            one_for_all = (run(program, args + ["--columns", "x,a,b", value, fields[0]],
                               work).stdout if fields[0] == fields[1] else many)
            singles = {
                name: run(program, args + ["--columns", f"x,{name}", value, field],
                          work).stdout
                for name, field in zip(["a", "b"], fields)
            }
            count += 4
            where = f"{value} {','.join(fields)}"
            if one_for_all != many:
                failures.append(f"{where}: one field for all is not a list of that field")
            failures += compare_text(many, singles, ["a", "b"], where)
    return count, failures


def check_picture(program, work, rng):
    """--plot with many series: a curve for each, the first twelve in colours of their own and
    named in the legend in their order, the rest in one grey of none of theirs, named in the
    legend by how many they are (not in the colours of the first, whose names the legend
    would give them), and the title saying how many there are; more than 100 series
    refused, and neither the picture nor the report written."""
    import re

    failures = []
    for count in (3, 14):
        names = [f"t{i}" for i in range(count)]
        lines = ["x," + ",".join(names)]
        for x in range(6):
            lines.append(",".join([str(x)] + [repr(rng.uniform(-1, 1)) for _ in names]))
        with open(os.path.join(work, "pictured.csv"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        picture = os.path.join(work, "many.svg")
        run(program, ["pictured.csv", "--columns", "x,*", "--plot", picture], work)
        with open(picture, encoding="utf-8") as f:
            svg = f.read()
        strokes = re.findall(r'<path id="curve(?:-\d+)?" fill="none" stroke="([^"]+)"', svg)
        legend = re.findall(r'<text x="32" y="4">([^<]*)</text>', svg)
        named = names[:12] + ([f"{count - 12} more series"] if count > 12 else [])
        if (len(strokes) != count or len(set(strokes[:12])) != min(count, 12) or
                len(set(strokes[12:])) > 1 or set(strokes[12:]) & set(strokes[:12])):
            failures.append(f"--plot of {count} series: curves in {strokes}")
        if legend != named:
            failures.append(f"--plot of {count} series: legend {legend}")
        if count > 12 and f"{count} series, the first 12 named" not in svg:
            failures.append(f"--plot of {count} series: the title does not say how many")
    # The axes are named as one series' are: x by its header name, y by the group's y column
    # with --group, or plainly y when each series is a column of its own (named in the
    # legend); --title, --x-label, --y-label and --log-y are the picture's as for one series.
    with open(os.path.join(work, "named.csv"), "w", encoding="utf-8") as f:
        f.write("tree,age,girth\n")
        for tree, base in (("A", 1.0), ("B", 2.0)):
            for age in range(1, 6):
                f.write(f"{tree},{age},{base * age + age % 2}\n")
    with open(os.path.join(work, "wide.csv"), "w", encoding="utf-8") as f:
        f.write("age,A,B\n" + "".join(f"{age},{age + age % 2},{2 * age}\n" for age in range(1, 6)))
    cases = [
        (["named.csv", "--group", "tree"], "named.svg", ("age", "girth", "named.csv")),
        (["wide.csv", "--columns", "age,*"], "wide.svg", ("age", "y", "wide.csv")),
        (["named.csv", "--group", "1", "--title", "Trees <A&B>", "--x-label", "days",
          "--y-label", "mm", "--log-y"], "given.svg", ("days", "mm", "Trees &lt;A&amp;B&gt;")),
    ]
    for arguments, name, (x_title, y_title, title) in cases:
        picture = os.path.join(work, name)
        run(program, arguments + ["--plot", picture], work)
        with open(picture, encoding="utf-8") as f:
            svg = f.read()
        found = (re.search(r'<text id="x-title"[^>]*>([^<]*)</text>', svg),
                 re.search(r'<text id="y-title"[^>]*>([^<]*)</text>', svg),
                 re.search(r'<text id="title"[^>]*>([^<]*)</text>', svg))
        shown = tuple(m.group(1) if m else None for m in found)
        if shown != (x_title, y_title, title):
            failures.append(f"--plot {' '.join(arguments)}: titles {shown}")
    log_axis = open(os.path.join(work, "given.svg"), encoding="utf-8").read()
    plain_axis = open(os.path.join(work, "named.svg"), encoding="utf-8").read()
    if log_axis.count("<text") == plain_axis.count("<text") and log_axis == plain_axis:
        failures.append("--log-y with many series drew the picture of a linear axis")
    names = [f"u{i}" for i in range(101)]
    with open(os.path.join(work, "crowded.csv"), "w", encoding="utf-8") as f:
        f.write("x," + ",".join(names) + "\n")
        for x in range(4):
            f.write(",".join([str(x)] + ["1"] * len(names)) + "\n")
    crowded = os.path.join(work, "crowded.svg")
    if os.path.exists(crowded):
        os.remove(crowded)
    result = run(program, ["crowded.csv", "--columns", "x,*", "--plot", crowded], work, status=2)
    if (not result.stderr.startswith("spline-report: --plot: 101 series are too many for one "
                                     "picture (at most 100)")
            or result.stdout or os.path.exists(crowded)):
        failures.append(f"--plot of 101 series: {result.stderr!r}")
    return 3 + len(cases), failures


def main(argv):
    program, work = argv[1], argv[2]
    os.makedirs(work, exist_ok=True)
    count = 0
    failures = []
    for seed in range(3):
        rng = random.Random(seed)
        for check in (check_long, check_wide, check_weights, check_picture):
            c, f = check(program, work, rng)
            count += c
            failures += f
    return summary(count, failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
