"""--format json against the text report: for each command line of a table, the document is
parsed by Python's json (NaN and Infinity refused, as RFC 8259 has neither), and its sections,
columns and every value are compared with the text report of the same command line: each
number with the same digits (the document's numbers are read as their text), each mark of a
text row as its column.

Usage: json_report.py PROGRAM DATA_DIR. SPLINE_REPORT_EMULATOR, if set, is a command line
that PROGRAM is run under."""

import json
import sys

from program_run import run, summary

# The text's section titles, and the member names of the document.
TITLES = {
    "input data": "input",
    "smoothing": "smoothing",
    "coefficient": "coefficient",
    "interpolation": "interpolation",
    "evaluation": "evaluation",
    "integral": "integral",
    "solve": "solve",
    "extrema": "extrema",
}
# The mark a text row may end with, and the column of the document that holds it.
MARK_COLUMNS = {"evaluation": ("extrapolated", "extrapolated"), "solve": ("constant", "constant")}

CASES = [
    [],
    ["--exact"],
    ["small.txt", "--at", "-3.5,1,8,7.999", "--exact", "--derivatives"],
    ["small.txt", "--extrapolate", "linear", "--at", "-5,0.5,9", "--grid", "4", "--every", "3"],
    ["small.txt", "--smooth", "lambda=0", "--integral", "0,1", "--extrema", "--solve", "3"],
    ["small.txt", "--smooth", "gcv", "--exact"],
    ["zeros.txt", "--solve", "0", "--extrapolate", "linear", "--at", "-1,1"],
    # A section without rows: the solve section of a level the curve never reaches.
    ["small.txt", "--solve", "100", "--sections", "solve,integral", "--integral", "8,-3.5"],
    ["small.txt", "--sections", "coefficient,evaluation", "--grid", "9", "--derivatives"],
    # Many blocks on several threads: 6 x 5000 + 1 samples.
    ["small.txt", "--threads", "7", "--samples", "5000", "--every", "0.001"],
    ["periodic.txt", "--ends", "periodic", "--extrapolate", "periodic", "--at", "-7,20"],
]


def text_sections(text):
    """The text report's sections in order: (name, formula or None, columns, rows)."""
    sections = []
    for chunk in text.rstrip("\n").split("\n\n"):
        lines = chunk.split("\n")
        name = TITLES[lines[0]]
        formula = lines[1] if name == "coefficient" else None
        names_line = 2 if formula is not None else 1
        columns = lines[names_line].split(",")
        rows = [line.split(",") for line in lines[names_line + 1:]]
        sections.append((name, formula, columns, rows))
    return sections


def refuse_constant(word):
    raise AssertionError(f"the document holds {word}, which is not JSON")


def check(program, data, args):
    text = run(program, data, args)
    document = run(program, data, args + ["--format", "json"])
    # Numbers kept as their text, to compare digits; NaN and Infinity refused.
    parsed = json.loads(document, parse_float=str, parse_int=str, parse_constant=refuse_constant)
    failures = []
    expected = text_sections(text)
    if list(parsed) != [name for name, _, _, _ in expected]:
        return [f"{args}: sections {list(parsed)}, the text has {[e[0] for e in expected]}"]
    for name, formula, columns, rows in expected:
        section = parsed[name]
        mark = MARK_COLUMNS.get(name)
        want_columns = columns + ([mark[1]] if mark else [])
        if section["columns"] != want_columns:
            failures.append(f"{args}: {name} columns {section['columns']}, not {want_columns}")
        if formula is not None and section.get("formula") != formula:
            failures.append(f"{args}: {name} formula {section.get('formula')!r}")
        if len(section["rows"]) != len(rows):
            failures.append(f"{args}: {name} has {len(section['rows'])} rows, the text {len(rows)}")
            continue
        for number, (fields, values) in enumerate(zip(rows, section["rows"])):
            want = list(fields)
            if mark:
                marked = len(want) == len(columns) + 1 and want[-1] == mark[0]
                want = want[: len(columns)] + [marked]
            # The text writes what is not finite as nan or inf; the document as null.
            want = [None if w in ("nan", "-nan", "inf", "-inf") else w for w in want]
            if values != want:
                failures.append(f"{args}: {name} row {number}: {values}, the text {want}")
                break
    return failures


def main(argv):
    program, data = argv[1], argv[2]
    failures = []
    for args in CASES:
        failures += check(program, data, args)
    return summary(len(CASES), failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
