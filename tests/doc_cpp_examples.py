"""The C++ examples of the docs as one program: every ```cpp block of the pages, compiled as
it is shown (its #include lines at the top, the rest a block of main), and each value that a
comment shows (`double v = curve.value(1.75);  // 3.205105633802817, ...`) compared with the
double the statement computes, to the last bit. The program prints a line for each value
that differs and exits with 1 if one does.

    doc_cpp_examples.py OUTPUT.cpp PAGE...
"""

import pathlib
import re
import sys

FENCE = "```"
INCLUDE = re.compile(r"\s*#include\s*<[^>]+>")
# A declaration of a double whose value a comment shows: `double NAME = ...; // NUMBER`.
SHOWN = re.compile(r"\s*(?:const\s+)?double\s+(\w+)\s*=.*;\s*//\s*([-+]?[0-9][0-9.]*(?:e[-+]?[0-9]+)?)\b")
# Any other declaration, so that an unused name is used: `TYPE NAME...`.
DECLARED = re.compile(r"\s*(?:const\s+)?[A-Za-z_][\w:<>, ]*?[\s>&]+(\w+)\s*[({=;]")


def blocks(page):
    """(line number of the block's first line, its lines) of each cpp block."""
    found = []
    lines = page.read_text(encoding="utf-8").split("\n")
    start = None
    for number, line in enumerate(lines, start=1):
        if start is None:
            if line.strip() == FENCE + "cpp":
                start = number
        elif line.strip() == FENCE:
            found.append((start + 1, lines[start:number - 1]))
            start = None
    return found


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    output, pages = pathlib.Path(argv[0]), [pathlib.Path(p) for p in argv[1:]]
    includes = {"#include <cstdio>"}
    body = []
    values = 0
    for page in pages:
        for first, lines in blocks(page):
            body.append(f"  {{  // {page.name}:{first}")
            names = []
            checks = []
            for offset, line in enumerate(lines):
                where = f"{page.name}:{first + offset}"
                if INCLUDE.match(line):
                    includes.add(line.split("//")[0].strip())
                    continue
                body.append(f"#line {first + offset} \"{page.name}\"")
                body.append("    " + line if line.strip() else "")
                shown = SHOWN.match(line)
                if shown:
                    checks.append(f'    shown({shown.group(1)}, {shown.group(2)}, "{where}");')
                    values += 1
                declared = DECLARED.match(line)
                if declared and not line.lstrip().startswith(("return", "//")):
                    names.append(declared.group(1))
            body += [f"    static_cast<void>({name});" for name in names] + checks + ["  }"]
    if values == 0:
        raise SystemExit("no value shown in a comment of a cpp block in " +
                         ", ".join(map(str, pages)))
    text = [f"// Made by tests/doc_cpp_examples.py from {', '.join(p.name for p in pages)}.",
            *sorted(includes), "", "namespace {", "int failures = 0;",
            "void shown(double computed, double written, const char* where) {",
            "  if (!(computed == written)) {",
            '    std::printf("%s: %.17g, but the comment shows %.17g\\n", where, computed, written);',
            "    ++failures;", "  }", "}", "}  // namespace", "", "int main() {", *body,
            f'  std::printf("{values} values shown, %d not as computed\\n", failures);',
            "  return failures == 0 ? 0 : 1;", "}", ""]
    output.write_text("\n".join(text), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
