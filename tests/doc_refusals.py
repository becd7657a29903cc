"""The refusals that docs/input.md shows (the block after **Refusals.**), each made by the
program: every line of the block is what spline-report writes on standard error for an
input of the table below, in a scratch folder, with exit status 1 and nothing on standard
output. A shown line that the program no longer writes, or one without an input here,
fails.

    doc_refusals.py PROGRAM SOURCE_DIR
"""

import pathlib
import subprocess
import sys
import tempfile

# For each shown line, in its order: the file's name, its bytes (None: no such file), and
# the arguments before the file's name.
INPUTS = [
    ("data.csv", b"0,1\n1,2\n2,abc\n", []),
    ("data.csv", b"0,0\n0.5,1\n1,1\n1.5,1\n1.8,1\n2,1\n2,3\n", []),
    ("data.csv", b"0,1\n1,2\n2,3\n3,\n", []),
    ("data.csv", b"0,1\n1,2\n2,3\n3,4\n4,5,6\n", []),
    ("data.csv", b"0;1\n2,5;3\n", []),
    ("data.csv", b"0,1\n1,2\n2,3\n3;4\n", []),
    ("data.txt", b"0\t1\n1\t2\n0 5\t3\n", ["--columns", "1,2"]),
    ("data.csv", b'0,1\n1,2\n2,3\n3,4\n4,5\n5,"\n', []),
    ("data.csv", b"year,spots\n1700,5\n", ["--columns", "YEAR,spots"]),
    ("data.csv", b"Country Name,Country Code,1960,1961\nAruba,ABW,1,2\n", ["--columns", "3,4"]),
    ("data.csv", b"0,1\n1,nan\n", []),
    ("data.csv", b"x,y\n1e999,1\n", []),
    ("data.csv", b"x,y\n1e-400,1\n", []),
    ("data.csv", b"0,1\n1,2\n2,3\n", []),
    ("data.csv", None, []),
    ("data.csv", b"0,1e308\n1,-1e308\n2,1e308\n3,-1e308\n", []),
]


def shown_refusals(page):
    """The lines of the first plain block after the paragraph that starts **Refusals.**"""
    lines = page.read_text(encoding="utf-8").split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("**Refusals.**"))
    opening = next(i for i in range(start, len(lines)) if lines[i] == "```")
    closing = next(i for i in range(opening + 1, len(lines)) if lines[i] == "```")
    return lines[opening + 1:closing]


def main(program, source_dir):
    program = str(pathlib.Path(program).resolve())
    shown = shown_refusals(pathlib.Path(source_dir) / "docs" / "input.md")
    if len(shown) != len(INPUTS):
        raise SystemExit(f"docs/input.md shows {len(shown)} refusals, the table has inputs "
                         f"for {len(INPUTS)}")
    failed = 0
    for line, (name, contents, arguments) in zip(shown, INPUTS):
        with tempfile.TemporaryDirectory() as folder:
            if contents is not None:
                (pathlib.Path(folder) / name).write_bytes(contents)
            done = subprocess.run([program, *arguments, name], cwd=folder, capture_output=True,
                                  check=False, timeout=60, env={"LC_ALL": "C"})
        written = done.stderr.decode("utf-8", errors="backslashreplace")
        if (done.returncode, done.stdout, written) != (1, b"", line + "\n"):
            failed += 1
            print(f"shown:   {line}\nwritten: {written.rstrip()} (status {done.returncode}, "
                  f"{len(done.stdout)} bytes on standard output)")
    print(f"{len(shown)} refusals of docs/input.md, {len(shown) - failed} as shown")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
