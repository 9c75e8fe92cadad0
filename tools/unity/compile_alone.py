#!/usr/bin/env python3
"""compile_alone.py [--jobs N] COMPILE_COMMANDS: compiles each source of each unity batch on its own
(-fsyntax-only), with its batch's own command, and fails naming each source that compiles only inside its batch.

A batch hands each of its sources whatever the sources before it included, so a source that misses an include
still builds there and breaks a plain configure. The batch's command keeps the target's precompiled header,
which the build has already made, so the check costs no header of the precompiled set twice; a source that
misses one of those headers is found only by a plain build. The QML compiler's sources, batched in the UI
library, are left out: they are generated, and each includes the one header it uses."""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time

INCLUDE = re.compile(r'^#include "(.+)"\s*$')
# The QML compiler's output: each file includes the one header it uses, and none is ours to mend.
QML_CACHE = re.compile(r"/\.rcc/qmlcache/.*_qml\.cpp$")


def batch_sources(path):
    with open(path, encoding="utf-8") as f:
        return [m.group(1) for m in map(INCLUDE.match, f) if m]


def alone_command(args, batch, source):
    """The batch's command with its source and object swapped for one source checked for syntax only."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a == batch or a in ("-MD", "-MMD"):
            continue
        out.append(a)
    if "clang" not in os.path.basename(out[0]):
        # GCC's collector spends a quarter of a check; a larger heap before it first runs keeps the same peak.
        out += ["--param", "ggc-min-expand=1000", "--param", "ggc-min-heapsize=2000000"]
    return out + ["-fsyntax-only", source]


def check(task):
    """(the first errors or None, seconds taken)"""
    directory, command = task
    start = time.monotonic()
    r = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    took = time.monotonic() - start
    if r.returncode == 0:
        return None, took
    errors = [line for line in r.stderr.splitlines() if "error" in line]
    return "\n  ".join(errors[:3]) or r.stderr.strip()[:400], took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--slowest", type=int, default=0, metavar="N", help="print the N slowest sources' times")
    parser.add_argument("compile_commands")
    opts = parser.parse_args()
    with open(opts.compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    tasks = {}
    for e in entries:
        batch = e["file"]
        if not re.search(r"/Unity/unity_.*_cxx\.cxx$", batch):
            continue
        args = e.get("arguments") or shlex.split(e["command"])
        # The first source sees nothing of the others: in its batch it compiles as it does alone.
        for source in batch_sources(batch)[1:]:
            if not QML_CACHE.search(source):
                tasks[source] = (e["directory"], alone_command(args, batch, source))
    if not tasks:
        print("compile_alone: the build has no unity batches, so every source was compiled on its own")
        return 0
    start = time.monotonic()
    failed, took = [], {}
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        for source, (error, seconds) in zip(tasks, pool.map(check, tasks.values())):
            took[source] = seconds
            if error:
                failed.append(source)
                print(f"{source} compiles only inside its unity batch:\n  {error}")
    for source in sorted(took, key=took.get, reverse=True)[:opts.slowest]:
        print(f"{took[source]:6.1f} s  {source}")
    print(f"compile_alone: {len(tasks)} sources of unity batches checked on their own in "
          f"{time.monotonic() - start:.0f} s, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
