"""The step the generators of expected literals share: print their C++ table, or put it in
place of the one between its BEGIN and END lines in a test file."""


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
