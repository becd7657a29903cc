"""How the peer checks run the program: its command line, under SPLINE_REPORT_EMULATOR when
that is set (a cross build's qemu), and one run of it that must succeed."""

import os
import shlex
import subprocess


def program_command(program):
    """The command that runs program, under SPLINE_REPORT_EMULATOR's command line if set."""
    return shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", "")) + [program]


def run(command, args):
    """The lines the program writes for args; RuntimeError with its status and message when
    it fails."""
    result = subprocess.run(command + args, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: exit status {result.returncode}: "
                           f"{result.stderr.strip()}")
    return result.stdout.splitlines()
