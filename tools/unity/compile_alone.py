#!/usr/bin/env python3
"""compile_alone.py [--jobs N] COMPILE_COMMANDS: compiles each source of each unity batch on its own
(-fsyntax-only), with its batch's own command, and fails naming each source that compiles only inside its batch.

A batch hands each of its sources whatever the sources before it included, so a source that misses an include
still builds there and breaks a plain configure. The batch's command keeps the target's precompiled header,
which the build has already made, so the check costs no header of the precompiled set twice; a source that
misses one of those headers is found only by a plain build. The QML compiler's sources, batched in the UI
library, are left out: they are generated, and each includes the one header it uses.

With --clang, the sources are checked by clang instead, each target's precompiled headers made once for it
with their templates already instantiated: GCC instantiates again in every source what its precompiled
headers left pending, about a second and a half of each check. A source clang refuses is checked again
with its batch's own command, and only one that fails there too is reported. A target whose headers clang
cannot precompile is checked with its batch's command as well."""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

INCLUDE = re.compile(r'^#include "(.+)"\s*$')
# The QML compiler's output: each file includes the one header it uses, and none is ours to mend.
QML_CACHE = re.compile(r"/\.rcc/qmlcache/.*_qml\.cpp$")


def batch_sources(path):
    with open(path, encoding="utf-8") as f:
        return [m.group(1) for m in map(INCLUDE.match, f) if m]


def batch_flags(args, batch):
    """The batch's command without its source, its object and its dependency file."""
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
    return out


def alone_command(args, batch, source):
    """The batch's command with its source and object swapped for one source checked for syntax only."""
    out = batch_flags(args, batch)
    if "clang" not in os.path.basename(out[0]):
        # GCC's collector spends a quarter of a check; a larger heap before it first runs keeps the same peak.
        out += ["--param", "ggc-min-expand=1000", "--param", "ggc-min-heapsize=2000000"]
    return out + ["-fsyntax-only", source]


def clang_command(clang, args, batch):
    """(the batch's command for clang, without its source, object or GCC's precompiled header; that header)"""
    out, pch = [clang], None
    flags = iter(batch_flags(args, batch)[1:])
    for a in flags:
        if a == "-include":
            header = next(flags)
            if header.endswith("cmake_pch.hxx"):
                pch = header
            else:
                out += [a, header]
        else:
            out.append(a)
    # Only errors count here, and GCC's warning options would each draw one of clang's.
    return out + ["-w"], pch


def run(directory, command):
    """(the first errors or None, seconds taken)"""
    start = time.monotonic()
    r = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    took = time.monotonic() - start
    if r.returncode == 0:
        return None, took
    errors = [line for line in r.stderr.splitlines() if "error" in line]
    return "\n  ".join(errors[:3]) or r.stderr.strip()[:400], took


def check(task):
    """(the first errors or None, seconds taken) of the task's first command; a second, if any, decides"""
    directory, command, fallback = task
    error, took = run(directory, command)
    if error and fallback:
        error, again = run(directory, fallback)
        took += again
    return error, took


def clang_headers(clang, targets, folder, jobs):
    """Precompiles each target's headers with clang: {GCC's header: clang's file}, those that failed left out."""
    tasks = {}
    for n, (pch, (directory, base)) in enumerate(targets.items()):
        out = os.path.join(folder, f"{n}.pch")
        tasks[pch] = (directory, base + ["-x", "c++-header", "-fpch-instantiate-templates", pch, "-o", out], out)
    made = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for pch, (error, _) in zip(tasks, pool.map(lambda t: run(t[0], t[1]), tasks.values())):
            if error:
                print(f"compile_alone: clang could not precompile {pch}, so its sources are checked with GCC:\n  {error}")
            else:
                made[pch] = tasks[pch][2]
    return made


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--slowest", type=int, default=0, metavar="N", help="print the N slowest sources' times")
    parser.add_argument("--clang", metavar="PATH", help="check with this clang first (see above)")
    parser.add_argument("compile_commands")
    opts = parser.parse_args()
    with open(opts.compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    batches = []
    for e in entries:
        batch = e["file"]
        if not re.search(r"/Unity/unity_.*_cxx\.cxx$", batch):
            continue
        args = e.get("arguments") or shlex.split(e["command"])
        # The first source sees nothing of the others: in its batch it compiles as it does alone.
        sources = [s for s in batch_sources(batch)[1:] if not QML_CACHE.search(s)]
        if sources:
            batches.append((e["directory"], args, batch, sources))
    if not batches:
        print("compile_alone: the build has no unity batches, so every source was compiled on its own")
        return 0
    start = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="compile-alone-") as folder:
        firsts = clang_firsts(opts, batches, folder) if opts.clang else {}
        tasks = {}
        for directory, args, batch, sources in batches:
            first = firsts.get(batch)
            for source in sources:
                own = alone_command(args, batch, source)
                tasks[source] = (directory, first + ["-fsyntax-only", source], own) if first else (directory, own, None)
        return report(tasks, opts, start)


def clang_firsts(opts, batches, folder):
    """{batch: its clang command without a source}, for the batches clang checks first"""
    if any("clang" in os.path.basename(args[0]) for _, args, _, _ in batches):
        return {}
    commands = {batch: (directory, *clang_command(opts.clang, args, batch)) for directory, args, batch, _ in batches}
    targets = {pch: (directory, base) for directory, base, pch in commands.values() if pch}
    made = clang_headers(opts.clang, targets, folder, opts.jobs)
    return {batch: base + ["-include-pch", made[pch]] if pch else base
            for batch, (_, base, pch) in commands.items() if not pch or pch in made}


def report(tasks, opts, start):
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
