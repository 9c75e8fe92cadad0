#!/usr/bin/env python3
"""Sets each figure that bench/run printed beside its goal, read from the Goals section of docs/benchmarks.md, and names
those that miss and the goals none of whose figures was printed.

    bench_goals.py GOALS FIGURES

FIGURES holds bench/run's output: a figure is a line `name: number ...`. Every ratio (a name with `_over_` or
`ratio` in it) is listed, with its goal or without one; any other figure is listed when a goal names it. A figure that
several goals name is held to the lowest of them.
"""

import fnmatch
import re
import sys
from pathlib import Path

FIGURE = re.compile(r"^([A-Za-z0-9_.\[\]-]+):\s+(-?[0-9]+(?:\.[0-9]+)?)(?![0-9.])")
ROW = re.compile(r"^\|(.*)\|$")


def goals(document):
    """(goal, figure patterns, at most) of each row of the table in the document's Goals section."""
    rows = []
    in_section = False
    for line in document.splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Goals"
            continue
        row = ROW.match(line.strip()) if in_section else None
        if not row:
            continue
        cells = [cell.strip() for cell in row.group(1).split("|")]
        if len(cells) != 3:
            continue
        patterns = re.findall(r"`([^`]+)`", cells[1])
        try:
            limit = float(cells[2].replace(",", ""))
        except ValueError:
            continue  # the heading and the rule under it
        if patterns:
            rows.append((cells[0], patterns, limit))
    return rows


def figures(output):
    """(name, value) of each figure line in the order printed; a name printed again is numbered from its second."""
    seen = {}
    out = []
    for line in output.splitlines():
        match = FIGURE.match(line)
        if not match:
            continue
        name = match.group(1)
        seen[name] = seen.get(name, 0) + 1
        out.append((name if seen[name] == 1 else f"{name} ({seen[name]})", name, float(match.group(2))))
    return out


def is_ratio(name):
    return "_over_" in name or "ratio" in name


def table(document, output):
    """The lines of the table, and the figures that missed their goal."""
    rows = goals(document)
    printed = figures(output)
    lines = []
    missed = []
    with_goal = 0
    matched_rows = set()
    width = max([len(label) for label, _, _ in printed] + [6])
    lines.append(f"{'figure':<{width}}  {'value':>10}  {'at most':>8}")
    for label, name, value in printed:
        # A figure is held to every goal that names it (a wide pattern's and a narrower one's): beside the lowest.
        held = [i for i, (_, patterns, _) in enumerate(rows) if any(fnmatch.fnmatchcase(name, p) for p in patterns)]
        if not held and not is_ratio(name):
            continue
        if not held:
            lines.append(f"{label:<{width}}  {value:>10g}  {'-':>8}")
            continue
        matched_rows.update(held)
        with_goal += 1
        limit = min(rows[i][2] for i in held)
        miss = value > limit
        if miss:
            missed.append(label)
        lines.append(f"{label:<{width}}  {value:>10g}  {limit:>8g}" + ("  missed" if miss else ""))
    lines.append(f"missed: {len(missed)} of {with_goal}" + (f" ({', '.join(missed)})" if missed else ""))
    for i, (goal, patterns, _) in enumerate(rows):
        if i not in matched_rows:
            lines.append(f"not printed: {' '.join(patterns)} ({goal})")
    return lines, missed


def main(argv):
    if len(argv) != 3:
        print("usage: bench_goals.py GOALS FIGURES", file=sys.stderr)
        return 2
    document = Path(argv[1]).read_text(encoding="utf-8")
    if not goals(document):
        print(f"{argv[1]}: no goals table in its Goals section", file=sys.stderr)
        return 2
    lines, _ = table(document, Path(argv[2]).read_text(encoding="utf-8", errors="replace"))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
