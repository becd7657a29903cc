"""The examples of the README and of docs/*.md, run: every ```console block is a session,
each line that starts with "$ " a command, and the lines after it, up to the next command
or the block's end, what the command writes (standard output and standard error, as a
terminal shows them). Each command runs under bash in a scratch folder that holds a copy of
the data files of docs/ (so `docs/week.csv` is found as in a clone), with the built program
first on PATH, and its output must be the shown lines byte for byte.

    doc_examples.py PROGRAM_DIR SOURCE_DIR [PAGE...]
    doc_examples.py --changed-digit PROGRAM_DIR SOURCE_DIR [PAGE...]
    doc_examples.py --python MODULE_DIR SOURCE_DIR [PAGE...]
    doc_examples.py --links SOURCE_DIR [PAGE...]

The pages are README.md and docs/*.md of SOURCE_DIR unless named. The second form checks
the check: it changes one digit of the first shown output that has one, in a copy of the
pages, and passes only when exactly that example then fails. The third runs the ```pycon blocks instead, each a doctest (">>> " and "... " lines, then what
Python shows), in such a scratch folder, with the module spline_report from MODULE_DIR.
The fourth checks that every relative link of the pages names a file that exists and, after
a #, a heading of that page (its anchor as GitHub makes it).
"""

import difflib
import doctest
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = "```"
COMMAND = "$ "
# What a command may take from docs/: its data files, never the pages or the pictures.
DATA_SUFFIXES = (".csv", ".txt", ".dat", ".tsv")


def examples(page):
    """(line number, command, expected output) of each command in the page's console
    blocks; a line number counts from 1, as an editor does."""
    found = []
    lines = page.read_text(encoding="utf-8").split("\n")
    inside = False
    current = None
    for number, line in enumerate(lines, start=1):
        if not inside:
            inside = line.strip() == FENCE + "console"
            continue
        if line.strip() == FENCE:
            inside = False
            current = None
            continue
        if line.startswith(COMMAND):
            current = [number, line[len(COMMAND):], []]
            found.append(current)
        elif current is None:
            raise SystemExit(f"{page}:{number}: a console block's first line is not a command")
        else:
            current[2].append(line)
    if inside:
        raise SystemExit(f"{page}: a console block is not closed")
    return [(number, command, "".join(line + "\n" for line in output))
            for number, command, output in found]


def scratch_folder(docs_dir, root):
    data = pathlib.Path(root) / "docs"
    data.mkdir()
    for entry in pathlib.Path(docs_dir).iterdir():
        if entry.is_file() and entry.suffix in DATA_SUFFIXES:
            shutil.copyfile(entry, data / entry.name)
    return root


def run(command, program_dir, folder):
    env = {"PATH": os.pathsep.join([str(program_dir), "/usr/bin", "/bin"]), "LC_ALL": "C"}
    done = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, check=False, timeout=120)
    return done.stdout.decode("utf-8", errors="backslashreplace")


def check(program_dir, docs_dir, pages):
    """The places (page, line) of the examples whose output is not the shown one."""
    failed = []
    count = 0
    for page in pages:
        for number, command, expected in examples(page):
            count += 1
            with tempfile.TemporaryDirectory() as root:
                actual = run(command, program_dir, scratch_folder(docs_dir, root))
            if actual != expected:
                failed.append((page, number))
                diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                            "shown", "written")
                print(f"{page}:{number}: $ {command}\n{''.join(diff)}")
    if count == 0:
        raise SystemExit("no console example found in " + ", ".join(map(str, pages)))
    print(f"{count} examples run, {count - len(failed)} as shown")
    return failed


def blocks(page, kind):
    """(line number of the first line, text) of each block of the kind in the page."""
    found = []
    lines = page.read_text(encoding="utf-8").split("\n")
    start = None
    for number, line in enumerate(lines, start=1):
        if start is None:
            if line.strip() == FENCE + kind:
                start = number
        elif line.strip() == FENCE:
            found.append((start + 1, "".join(text + "\n" for text in lines[start:number - 1])))
            start = None
    return found


def check_python(module_dir, docs_dir, pages):
    """Runs each pycon block as a doctest; the number of blocks that failed."""
    sys.path.insert(0, str(module_dir))
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    count = 0
    here = os.getcwd()
    for page in pages:
        for number, text in blocks(page, "pycon"):
            count += 1
            test = parser.get_doctest(text, {}, f"{page.name}:{number}", str(page), number - 1)
            with tempfile.TemporaryDirectory() as root:
                os.chdir(scratch_folder(docs_dir, root))
                try:
                    runner.run(test)
                finally:
                    os.chdir(here)
    if count == 0:
        raise SystemExit("no pycon example found in " + ", ".join(map(str, pages)))
    failed, tried = runner.summarize(verbose=False)
    print(f"{count} Python examples, {tried} statements run, {failed} not as shown")
    return failed


def anchors(page):
    """The anchors of the page's headings: lower case, without punctuation but hyphens,
    blanks as hyphens (GitHub's rule; a second heading of the same words is not told
    apart)."""
    found = set()
    for line in page.read_text(encoding="utf-8").split("\n"):
        heading = re.match(r"#+ (.*)", line)
        if heading:
            words = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(words.replace(" ", "-"))
    return found


def check_links(pages):
    """The links of the pages that lead nowhere."""
    broken = []
    for page in pages:
        text = re.sub(r"^```.*?^```", "", page.read_text(encoding="utf-8"), flags=re.M | re.S)
        for link in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", link):
                continue
            path, _, fragment = link.partition("#")
            target = (page.parent / path).resolve() if path else page
            if not target.exists():
                broken.append(f"{page.name}: {link}: no such file")
            elif fragment and target.suffix == ".md" and fragment not in anchors(target):
                broken.append(f"{page.name}: {link}: no such heading in {target.name}")
    print("\n".join(broken + [f"the links of {len(pages)} pages checked, {len(broken)} broken"]))
    return broken


def with_changed_digit(pages, root):
    """Copies of the pages in root, one digit of one shown output changed; the place of
    the example changed."""
    copies = []
    changed = None
    for page in pages:
        copy = pathlib.Path(root) / page.name
        if copy.exists():
            copy = pathlib.Path(root) / (page.parent.name + "-" + page.name)
        text = page.read_text(encoding="utf-8").split("\n")
        if changed is None:
            for number, _, output in examples(page):
                shown = output.split("\n")
                for offset, line in enumerate(shown):
                    match = re.search(r"[0-9]", line)
                    if match:
                        at = number + offset  # the index of the output line, from 0
                        i = match.start()
                        digit = str((int(line[i]) + 1) % 10)
                        text[at] = line[:i] + digit + line[i + 1:]
                        changed = (copy, number)
                        break
                if changed:
                    break
        copy.write_text("\n".join(text), encoding="utf-8")
        copies.append(copy)
    if changed is None:
        raise SystemExit("no shown output with a digit to change")
    return copies, changed


def main(argv):
    changed_digit = argv[:1] == ["--changed-digit"]
    python = argv[:1] == ["--python"]
    if argv[:1] == ["--links"] and len(argv) >= 2:
        source = pathlib.Path(argv[1]).resolve()
        pages = [pathlib.Path(p).resolve() for p in argv[2:]]
        pages = pages or [source / "README.md"] + sorted((source / "docs").glob("*.md"))
        return 1 if check_links(pages) else 0
    if changed_digit or python:
        argv = argv[1:]
    if len(argv) < 2:
        raise SystemExit(__doc__)
    program_dir, source = pathlib.Path(argv[0]).resolve(), pathlib.Path(argv[1]).resolve()
    docs_dir = source / "docs"
    pages = [pathlib.Path(p).resolve() for p in argv[2:]]
    if not pages:
        pages = [source / "README.md"] + sorted(docs_dir.glob("*.md"))
    if python:
        return 1 if check_python(program_dir, docs_dir, pages) else 0
    if not changed_digit:
        return 1 if check(program_dir, docs_dir, pages) else 0
    with tempfile.TemporaryDirectory() as root:
        copies, changed = with_changed_digit(pages, root)
        failed = check(program_dir, docs_dir, copies)
    if failed != [changed]:
        print(f"changed {changed[0].name}:{changed[1]}, but failed: {failed}")
        return 1
    print(f"the changed digit of {changed[0].name}:{changed[1]} fails its example, and only it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
