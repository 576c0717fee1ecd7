#!/usr/bin/env python3
"""Checks that every #include "folder/..." under src/ looks only down the layers.

The layers are the table of the README between the "layer table" comments: each row names a folder
of src/ and the folders it stands on. A file may include headers of its own folder, of the folders
its folder stands on, and of everything those stand on in turn, plus the boundary header. Every
include that breaks the rule is printed with its file, line and the rule; the exit status is 1
when there is any, 2 when the table cannot be read.

    check_includes.py README.md SRC_FOLDER
"""

import pathlib
import re
import sys

TABLE_START = "<!-- layer table"
TABLE_END = "<!-- end of layer table -->"
ROW = re.compile(r"^\|\s*`([a-z/]+)`\s*\|(.*)\|\s*$")
NAME = re.compile(r"`([a-z/]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
BOUNDARY_HEADER = "OrrinGameSDK.h"


def read_table(readme):
    lines = readme.read_text(encoding="utf-8").splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith(TABLE_START))
        end = next(i for i, line in enumerate(lines) if line.startswith(TABLE_END) and i > start)
    except StopIteration:
        raise SystemExit(f"{readme}: no layer table between '{TABLE_START}' and '{TABLE_END}'")
    table = {}
    for line in lines[start + 1:end]:
        match = ROW.match(line)
        if match:
            table[match.group(1)] = NAME.findall(match.group(2))
    for folder, below in table.items():
        for name in below:
            if name not in table:
                raise SystemExit(f"{readme}: the row of {folder} names {name}, which has no row")
    return table


def reachable(table):
    """Every folder each folder may include, its own first."""
    allowed = {}
    for folder in table:
        seen, todo = {folder}, list(table[folder])
        while todo:
            name = todo.pop()
            if name in seen:
                continue
            if name == folder:
                raise SystemExit(f"the layer table has a cycle through {folder}")
            seen.add(name)
            todo.extend(table[name])
        allowed[folder] = seen
    return allowed


def layer_of(path, table):
    """The longest folder of the table that `path` (relative to src/) lies in, or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    readme, src = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    table = read_table(readme)
    allowed = reachable(table)
    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for file in files:
        relative = file.relative_to(src).as_posix()
        folder = layer_of(relative, table)
        if folder is None:
            problems.append(f"{file}: its folder has no row in the layer table of {readme}")
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) == BOUNDARY_HEADER or "/" not in match.group(1):
                continue
            target = layer_of(match.group(1), table)
            if target is None or target not in allowed[folder]:
                may = ", ".join(sorted(allowed[folder]))
                problems.append(f'{file}:{number}: includes "{match.group(1)}", but {folder} stands only on: {may}')
    for problem in problems:
        print(problem)
    print(f"layer check: {len(files)} files, {len(problems)} includes that break the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
