"""Runs the built program (under SPLINE_REPORT_EMULATOR, if set) for the Python checks of
tests/: its standard output, or an AssertionError with its status and message."""

import os
import shlex
import subprocess


def run(program, data, args):
    command = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", "")) + [program] + args
    result = subprocess.run(command, cwd=data, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise AssertionError(f"{args}: status {result.returncode}: {result.stderr}")
    return result.stdout


def summary(count, failures):
    """Prints the failures of count command lines; the exit status of the check."""
    for failure in failures:
        print(failure)
    print(f"{count} command lines, {len(failures)} failures")
    return 1 if failures else 0
