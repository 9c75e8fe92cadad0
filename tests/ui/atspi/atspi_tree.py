#!/usr/bin/env python3
"""Reads the accessibility tree of the real program over AT-SPI, prints it, and checks it against an
expectation file.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a python3 atspi_tree.py --program korvante --provider korvante-demo-provider \
      [--expect main_window.expect] [--env NAME=VALUE ...]

The program gets a fresh data folder, the demo provider on a free loopback port as its Xtream account,
and the accessibility bridge switched on. Expectation lines (blank lines and # comments skipped):
  ROLE | NAME-REGEX [| STATE ...] [| at least N]
ROLE is the AT-SPI role name ("push button", "list", ...), NAME-REGEX must match the whole accessible
name (so it holds no "|"), each STATE must be set ("checked", "editable", ...), and N (default 1) nodes
must match.
"""
import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

BUS_LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.2)
    return False


def start_bus():
    for path in BUS_LAUNCHERS:
        if os.path.exists(path):
            return subprocess.Popen([path, "--launch-immediately"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
    sys.exit("no at-spi-bus-launcher: install at-spi2-core")


class Node:
    def __init__(self, role, name, states, depth):
        self.role, self.name, self.states, self.depth = role, name, states, depth

    def line(self):
        states = " [" + ", ".join(sorted(self.states)) + "]" if self.states else ""
        return "  " * self.depth + f'{self.role} "{self.name}"{states}'


SHOWN_STATES = ("checked", "pressed", "selected", "focused", "vertical", "horizontal", "editable",
                "showing", "enabled")


def read_tree(pyatspi, app):
    nodes = []

    def walk(acc, depth):
        try:
            role = acc.getRoleName()
            name = acc.name or ""
            state_set = acc.getState()
            states = {pyatspi.stateToString(s) for s in state_set.getStates()}
            states = {s for s in states if s in SHOWN_STATES}
            count = acc.childCount
        except Exception:  # a node that went away while being read
            return
        text = ""
        if role in ("text", "entry", "password text"):
            try:
                t = acc.queryText()
                text = t.getText(0, t.characterCount)
            except Exception:
                text = ""
        nodes.append(Node(role, name if not text else f"{name}={text}" if name else text, states, depth))
        for i in range(min(count, 500)):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                walk(child, depth + 1)

    for i in range(app.childCount):
        walk(app.getChildAtIndex(i), 0)
    return nodes


def find_app(pyatspi, pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.5)
    return None


def settled_tree(pyatspi, app, seconds):
    # The tree counts once two reads a second apart agree and it has more than the bare window.
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        nodes = read_tree(pyatspi, app)
        lines = [n.line() for n in nodes]
        if lines == last and len(nodes) > 1:
            return nodes
        last = lines
        time.sleep(1.0)
    return read_tree(pyatspi, app)


def parse_expectations(path):
    out = []
    for no, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        parts = [p.strip() for p in line.split("|")]
        if len(parts) < 2:
            sys.exit(f"{path}:{no}: expected 'ROLE | NAME-REGEX [| STATE ...] [| at least N]'")
        role, name = parts[0], parts[1]
        states, least = [], 1
        for extra in parts[2:]:
            m = re.fullmatch(r"at least (\d+)", extra)
            if m:
                least = int(m.group(1))
            elif extra:
                states.extend(extra.split())
        out.append((no, role, re.compile(name), states, least, line))
    return out


def check(nodes, expectations):
    failures = []
    for no, role, name, states, least, text in expectations:
        found = [n for n in nodes if n.role == role and name.fullmatch(n.name) and all(s in n.states for s in states)]
        if len(found) < least:
            failures.append(f"line {no}: {text}: found {len(found)}, expected at least {least}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--provider", required=True)
    ap.add_argument("--expect")
    ap.add_argument("--env", action="append", default=[])
    ap.add_argument("--timeout", type=float, default=60)
    # Scripted steps that open a second window need this long before the tree is read.
    ap.add_argument("--settle-after", type=float, default=0)
    args = ap.parse_args()

    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run inside dbus-run-session: the tree is read over a private session bus")
    bus = start_bus()
    work = tempfile.TemporaryDirectory(prefix="korvante-atspi-")
    port = free_port()
    provider = subprocess.Popen([args.provider, "--media", os.path.join(work.name, "media"), "--port", str(port),
                                 "--user", "demo", "--pass", "demo"], stdout=subprocess.DEVNULL)
    program = None
    try:
        if not wait_for_port(port, 120):
            sys.exit("the demo provider did not start")
        env = dict(os.environ)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "KR_DATA_DIR": os.path.join(work.name, "data"),
            "KR_SECRETS": "memory",
            "KR_NO_SPLASH": "1",
            "KR_MUTE": "1",
            "KR_XTREAM": f"http://127.0.0.1:{port}",
            "KR_USER": "demo",
            "KR_PASS": "demo",
        })
        for item in args.env:
            key, _, value = item.partition("=")
            env[key] = value
        import pyatspi  # after the bus is up: the registry connects on import
        program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL)
        app = find_app(pyatspi, program.pid, args.timeout)
        if app is None:
            sys.exit("the program never showed up on the accessibility bus")
        time.sleep(args.settle_after)
        nodes = settled_tree(pyatspi, app, args.timeout)
        print(f"accessibility tree of {os.path.basename(args.program)} ({len(nodes)} nodes):")
        for n in nodes:
            print(n.line())
        if args.expect:
            failures = check(nodes, parse_expectations(args.expect))
            for f in failures:
                print("MISSING " + f)
            if failures:
                return 1
            print("every expected node is there")
        return 0
    finally:
        for proc in (program, provider, bus):
            if proc is not None and proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
        work.cleanup()


if __name__ == "__main__":
    sys.exit(main())
