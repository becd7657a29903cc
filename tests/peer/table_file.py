"""The step the generators of expected literals share: print their C++ table, or put it in
place of the one between its BEGIN and END lines in a test file; and how they wrap a list
of literals."""


def print_or_replace(argv, table, begin, end, out):
    """With no file in argv, writes table to out; otherwise replaces the file's lines from
    begin to end (both included) with table."""
    if len(argv) == 1:
        out.write(table)
        return 0
    with open(argv[1], encoding="utf-8") as f:
        text = f.read()
    start = text.index(begin)
    stop = text.index(end) + len(end) + 1
    with open(argv[1], "w", encoding="utf-8") as f:
        f.write(text[:start] + table + text[stop:])
    return 0


# The widest line of a generated table, as .clang-format's column limit.
WIDTH = 100


def wrapped(items, indent, last):
    """'{item, item, ...}' + last over lines of at most WIDTH columns, each after indent."""
    lines = []
    line = indent + "{"
    for i, item in enumerate(items):
        piece = item + ("}" + last if i == len(items) - 1 else ",")
        if len(line) + len(piece) + 1 > WIDTH and line.strip() != "{":
            lines.append(line.rstrip())
            line = indent + " "
        line += piece + " "
    if not items:
        line = indent + "{}" + last
    lines.append(line.rstrip())
    return lines
