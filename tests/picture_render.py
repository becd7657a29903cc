"""The pictures of --plot as a reader sees them: rendered by a real browser (Debian's
chromium, headless), whose own layout of each picture's text and marks is measured by a
script in the page, and checked:

- no text passes the picture's sides;
- no text overlaps another (tick labels, titles, the legend's words, notes);
- the legend covers no dot of the points;
- every dot lies inside the frame of its panel.

    picture_render.py PROGRAM CHROMIUM DATA WORKDIR

SPLINE_REPORT_EMULATOR, if set, is a command line that PROGRAM is run under (a cross build's
emulator).

The data sets are R's, written once into tests/data by Rscript: AirPassengers and co2 as
month (YYYY-MM) and value, lynx and treering by year, MASS::mcycle as it is, each by
write.csv(..., row.names = FALSE, quote = FALSE); r_pressure.csv was there before.

Exits 77 (skipped) where CHROMIUM is not there to run. All pictures go in one page, in one
run of the browser, within a minute.
"""

import html
import json
import os
import re
import shlex
import subprocess
import sys

# name, the program's arguments (run in DATA)
PICTURES = [
    ("airpassengers", ["--time", "r_airpassengers.csv"]),
    ("co2", ["--time", "r_co2.csv"]),
    ("lynx_methods", ["--method", "spline,pchip,akima", "r_lynx.csv"]),
    ("treering_smooth", ["--smooth", "gcv", "r_treering.csv"]),
    ("pressure_log", ["--log-y", "--columns", "temperature,pressure", "r_pressure.csv"]),
    ("pressure_log_log", ["--log-x", "--log-y", "--columns", "temperature,pressure",
                          "--title", "temperature above 0", "r_pressure_positive.csv"]),
    ("mcycle_residuals", ["--smooth", "gcv", "--residuals", "r_mcycle.csv"]),
    ("hours", ["--time", "small_times.csv"]),
    ("marks", ["--extrema", "--solve", "1", "--extrapolate", "linear", "--at", "-5,10",
               "--title", "<&\"' a long title " * 6, "--x-label", "<&\"'", "--y-label",
               "a y axis named at some length", "small.txt"]),
    ("built_in", ["--extrema", "--solve", "0.5"]),
    # Made in WORKDIR: two days of hours ending at midnight, whose last tick would be cut
    # at the right side; points along the top and the bottom the whole way, where the
    # legend has no place inside the plot; x labels of twelve characters each.
    ("hours_to_midnight", ["--time", "hours.csv"]),
    ("zigzag", ["--method", "linear", "--extrema", "zigzag.csv"]),
    ("long_labels", ["long_labels.csv"]),
    # Series named in capitals, 200 characters each: wider letters than most, cut to fit.
    ("long_names", ["--columns", "x,*", "long_names.csv"]),
]

# The files made in WORKDIR, by name: their lines.
MADE = {
    "hours.csv": ["time,value"] + [f"2020-01-{14 + h // 24:02d}T{h % 24:02d}:00:00Z,{h % 7}"
                                   for h in range(49)],
    "zigzag.csv": ["x,y"] + [f"{i},{10 * (i % 2)}" for i in range(40)],
    "long_labels.csv": ["x,y"] + [f"{-1.2345e-5 + i * 1e-10!r},{i % 3}" for i in range(61)],
    "long_names.csv": ["x," + "M" * 200 + "," + "WIND SPEED AT MIDDAY " * 10] +
                      [f"{i},{i % 3},{i % 2}" for i in range(10)],
}

# Measures each picture as laid out: the boxes of its texts, its legend, its frames and its
# points' dots, in the picture's pixels (each picture at the page's top left, scale 1).
SCRIPT = """
const results = [];
for (const holder of document.querySelectorAll('div.picture')) {
  holder.style.display = 'block';
  const svg = holder.querySelector('svg');
  const origin = svg.getBoundingClientRect();
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return [r.left - origin.left, r.top - origin.top, r.right - origin.left,
            r.bottom - origin.top];
  };
  const texts = [];
  for (const t of svg.querySelectorAll('text')) {
    if (t.textContent.trim() !== '') texts.push({text: t.textContent, box: box(t)});
  }
  const legend = svg.querySelector('#legend rect');
  const frames = [...svg.querySelectorAll('#frame, #residual-frame')].map(box);
  const dots = [];
  for (const g of svg.querySelectorAll('g[id^="points"], g#residuals')) {
    for (const c of g.querySelectorAll('circle')) dots.push({group: g.id, box: box(c)});
  }
  results.push({name: holder.id, width: origin.width, height: origin.height, texts,
                legend: legend ? box(legend) : null, frames, dots});
  holder.style.display = 'none';
}
document.getElementById('out').textContent = JSON.stringify(results);
"""


def overlap(a, b, slack=0.5):
    return (min(a[2], b[2]) - max(a[0], b[0]) > slack and
            min(a[3], b[3]) - max(a[1], b[1]) > slack)


def inside(a, b, slack=0.5):
    return (a[0] >= b[0] - slack and a[1] >= b[1] - slack and a[2] <= b[2] + slack and
            a[3] <= b[3] + slack)


def check(picture):
    name = picture["name"]
    whole = [0, 0, picture["width"], picture["height"]]
    failures = []
    texts = picture["texts"]
    for t in texts:
        if not inside(t["box"], whole):
            failures.append(f"{name}: the text {t['text']!r} passes the picture's side: "
                            f"{t['box']}")
    for i, a in enumerate(texts):
        for b in texts[i + 1:]:
            if overlap(a["box"], b["box"]):
                failures.append(f"{name}: the texts {a['text']!r} and {b['text']!r} overlap")
    frames = picture["frames"]
    for dot in picture["dots"]:
        if not any(inside(dot["box"], frame) for frame in frames):
            failures.append(f"{name}: a dot of {dot['group']} at {dot['box']} is outside "
                            "the frame")
        if picture["legend"] and dot["group"].startswith("points") and \
                overlap(dot["box"], picture["legend"], slack=0.0):
            failures.append(f"{name}: the legend covers a dot at {dot['box']}")
    return failures


def main():
    program, browser, data, work = sys.argv[1:]
    if not os.access(browser, os.X_OK):
        print(f"skipped: no {browser}")
        return 77
    os.makedirs(work, exist_ok=True)
    # The positive pressures alone, for a log x axis (the first temperature is 0).
    with open(os.path.join(data, "r_pressure.csv"), encoding="utf-8") as source:
        lines = source.read().splitlines()
    with open(os.path.join(work, "r_pressure_positive.csv"), "w", encoding="utf-8") as out:
        out.write("\n".join([lines[0]] + lines[2:]) + "\n")
    for made, rows in MADE.items():
        with open(os.path.join(work, made), "w", encoding="utf-8") as out:
            out.write("\n".join(rows) + "\n")
    parts = []
    for index, (name, args) in enumerate(PICTURES):
        svg_file = os.path.join(work, name + ".svg")
        files = [os.path.join(work, a) if a == "r_pressure_positive.csv" or a in MADE else a
                 for a in args]
        emulator = shlex.split(os.environ.get("SPLINE_REPORT_EMULATOR", ""))
        done = subprocess.run([*emulator, program, *files, "--plot", svg_file], cwd=data,
                              capture_output=True, text=True, check=False)
        if done.returncode != 0:
            print(f"{name}: {' '.join(args)} exited with {done.returncode}: {done.stderr}")
            return 1
        with open(svg_file, encoding="utf-8") as picture:
            svg = picture.read()
        svg = re.sub(r"<\?xml[^>]*\?>", "", svg)
        # Ids of one picture, apart from the others' in the one page.
        svg = svg.replace("plot-area", f"plot-area-{index}")
        parts.append(f'<div class="picture" id="{html.escape(name)}" '
                     f'style="display:none">{svg}</div>')
    page = os.path.join(work, "pictures.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write("<!DOCTYPE html><html><head><meta charset='utf-8'>"
                  "<style>body{margin:0}</style></head><body>" + "".join(parts) +
                  "<pre id='out'></pre><script>" + SCRIPT + "</script></body></html>")
    env = dict(os.environ, HOME=work)
    dom = subprocess.run(
        [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--force-device-scale-factor=1", f"--user-data-dir={work}/profile", "--dump-dom",
         "file://" + os.path.abspath(page)],
        capture_output=True, text=True, check=False, env=env, timeout=60).stdout
    found = re.search(r"<pre id=\"out\">(.*?)</pre>", dom, re.S)
    if not found or not found.group(1):
        print("the browser wrote no measures:", dom[:500])
        return 1
    pictures = json.loads(html.unescape(found.group(1)))
    failures = []
    for picture in pictures:
        failures += check(picture)
    for failure in failures:
        print(failure)
    print(f"{len(pictures)} pictures rendered, {sum(len(p['texts']) for p in pictures)} texts "
          f"and {sum(len(p['dots']) for p in pictures)} dots measured, "
          f"{len(failures)} failures")
    return 1 if failures or len(pictures) != len(PICTURES) else 0


if __name__ == "__main__":
    sys.exit(main())
