#!/usr/bin/env python3
"""Reads the accessibility tree of the real program over AT-SPI, prints it, and checks it against an
expectation file.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a python3 atspi_tree.py --program korvante --provider korvante-demo-provider \
      [--expect main_window.expect] [--env NAME=VALUE ...] [--until NAME-REGEX]

The program gets a fresh data folder, the demo provider on a free loopback port as its Xtream account,
and the accessibility bridge switched on. Expectation lines (blank lines and # comments skipped):
  ROLE | NAME-REGEX [| STATE ...] [| at least N | at most N]
ROLE is the AT-SPI role name ("push button", "list", ...), NAME-REGEX must match the whole accessible
name (so it holds no "|"), each STATE must be set ("checked", "editable", ...), and N (default: at least 1)
nodes must match. `--secret TEXT` fails the run when any node's name, description, text or value holds it.
"""
import argparse
import contextlib
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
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


def start_provider(provider, work, port, media=None):
    """The demo provider on `port`; its clips come from `media` when given (made once for many runs), else
    are made in `work`."""
    return subprocess.Popen([provider, "--media", media or os.path.join(work, "media"), "--port", str(port),
                             "--user", "demo", "--pass", "demo"], stdout=subprocess.DEVNULL)


def own_home(work):
    """HOME and the XDG folders inside `work`: what the program writes there (recordings, autostart entries,
    caches) stays in the run's folder, never in the home of whoever runs the tests."""
    return {
        "HOME": work,
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_DATA_HOME": os.path.join(work, "share"),
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "XDG_STATE_HOME": os.path.join(work, "state"),
    }


def program_env(work, port, extra=(), unset=()):
    """The program's environment: a fresh data folder in `work`, the demo provider on `port` as its Xtream
    account, the accessibility bridge on; `extra` holds NAME=VALUE items ("{work}" is the run's folder)."""
    env = dict(os.environ)
    env.update(own_home(work))
    env.update({
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "QT_QPA_PLATFORM": "xcb",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        # The software renderer draws on the drawing thread itself: with the tests filling every core, its
        # helper threads only add the handing over (a tenth of a run's processor time).
        "LP_NUM_THREADS": "0",
        "KR_DATA_DIR": os.path.join(work, "data"),
        "KR_SECRETS": "memory",
        "KR_NO_SPLASH": "1",
        "KR_MUTE": "1",
        # The brand mark's run redraws the whole window in software every few seconds; its motion is the
        # component tests' to check, and no tree here reads it.
        "KR_TEST_STILL_LOGO": "1",
        "KR_XTREAM": f"http://127.0.0.1:{port}",
        "KR_USER": "demo",
        "KR_PASS": "demo",
    })
    for item in extra:
        key, _, value = item.partition("=")
        env[key] = value.replace("{work}", work)
    for key in unset:
        env.pop(key, None)
    return env


class Output:
    """The program's standard output, line by line, read on a thread of its own."""

    def __init__(self, stream, echo=None):
        self.lines = queue.Queue()
        self.seen = []
        self.echo = echo
        self.reader = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.reader.start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if self.echo:
                print(line, file=self.echo, flush=True)
            self.lines.put(line)

    def wait_for(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.5)
            except queue.Empty:
                continue
            self.seen.append(line)
            if pattern.search(line):
                return line
        return None

    def last(self, count=30):
        """The last lines printed so far, read or not: what a failed run was at."""
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                return self.seen[-count:]

    def waits_given_up(self):
        """The scripted waits that gave up: the run went on past their deadline, so what it shows proves
        nothing."""
        self.last()
        return [line for line in self.seen if ": gave up after " in line]


def start_program(path, env):
    """The program with its output read line by line; its error output is passed on as it comes and kept."""
    program = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return program, Output(program.stdout), Output(program.stderr, echo=sys.stderr)


def launch(pyatspi, path, env, seconds):
    """The program started and found on the accessibility bus (app None if it never shows up). A program
    that could not reach the X server at all is started once more: that says nothing of the program, and
    a loaded machine has been seen to refuse one connection to a live Xvfb."""
    for attempt in (1, 2):
        program, out, errors = start_program(path, env)
        app = find_app(pyatspi, program.pid, seconds, program)
        if app is not None or attempt == 2 or program.poll() is None:
            return program, out, errors, app
        errors.reader.join(10)
        if not any("could not connect to display" in line for line in errors.last(200)):
            return program, out, errors, app
        print("the program could not connect to the X server; starting it once more", file=sys.stderr)


class Node:
    def __init__(self, role, name, states, depth, readable=(), own_name=None, text="", extents=None):
        self.role, self.name, self.states, self.depth = role, name, states, depth
        self.readable = list(readable)  # everything a reader can get from the node, for --secret
        self.own_name = name if own_name is None else own_name  # the accessible name alone, without the text
        self.text = text
        self.extents = extents  # (x, y, width, height) relative to the window, when asked for

    def line(self):
        states = " [" + ", ".join(sorted(self.states)) + "]" if self.states else ""
        return "  " * self.depth + f'{self.role} "{self.name}"{states}'


SHOWN_STATES = ("checked", "pressed", "selected", "focused", "vertical", "horizontal", "editable",
                "showing", "enabled")


def read_tree(pyatspi, app, extents=False, all_states=False, everything=False, coords=None):
    # Every question is a round trip to the program: the description, text and value of every node are
    # asked for only when `everything` is (a secret search needs them). Extents are relative to the window
    # unless `coords` names another frame (pyatspi.DESKTOP_COORDS for where the pointer must go).
    coords = pyatspi.WINDOW_COORDS if coords is None else coords
    nodes = []

    def walk(acc, depth):
        try:
            role = acc.getRoleName()
            name = acc.name or ""
            state_set = acc.getState()
            states = {pyatspi.stateToString(s) for s in state_set.getStates()}
            if not all_states:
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
        readable = [name, text]
        for read in () if not everything else (lambda: acc.description, lambda: acc.queryText().getText(0, -1),
                     lambda: str(acc.queryValue().currentValue)):
            try:
                readable.append(read() or "")
            except Exception:
                pass
        box = None
        if extents:
            try:
                e = acc.queryComponent().getExtents(coords)
                box = (e.x, e.y, e.width, e.height)
            except Exception:
                box = None
        nodes.append(Node(role, name if not text else f"{name}={text}" if name else text, states, depth, readable,
                          own_name=name, text=text, extents=box))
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


def find_app(pyatspi, pid, seconds, program=None):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if program is not None and program.poll() is not None:
            return None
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


def settled_tree(pyatspi, app, seconds, wait_for=None, until=None, everything=False):
    # The tree counts once two reads a second apart agree and it has more than the bare window (and, with
    # `wait_for`, once a node's line matches it: scripted steps take the window through states first, and
    # from then on reads that differ only in their figures agree, as a "behind live" count ticks each
    # second); with `until`, as soon as a read holds a node of that name (clocks and progress keep changing
    # the rest).
    deadline = time.monotonic() + seconds
    last = None
    figures = re.compile(r"\d+")
    while time.monotonic() < deadline:
        nodes = read_tree(pyatspi, app, everything=everything)
        lines = [n.line() for n in nodes]
        if until is not None:
            if any(until.fullmatch(n.name) for n in nodes):
                return nodes, True
            last = lines
            time.sleep(1.0)
            continue
        waiting = wait_for is not None and not any(wait_for.search(line) for line in lines)
        if wait_for is not None and not waiting:
            lines = [figures.sub("#", line) for line in lines]
        if lines == last and len(nodes) > 1 and not waiting:
            return nodes, True
        last = lines
        time.sleep(1.0)
    wanted = (f"a node named {until.pattern!r}" if until is not None else
              f"a node matching {wait_for.pattern!r} and two reads alike" if wait_for is not None else
              "two reads alike")
    print(f"gave up after {seconds:.0f} s waiting for {wanted}; reading the tree as it is")
    return read_tree(pyatspi, app, everything=everything), False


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
        states, least, most = [], 1, None
        for extra in parts[2:]:
            m = re.fullmatch(r"at (least|most) (\d+)", extra)
            if m and m.group(1) == "least":
                least = int(m.group(2))
            elif m:
                least, most = 0, int(m.group(2))
            elif extra:
                states.extend(extra.split())
        out.append((no, role, re.compile(name), states, least, most, line))
    return out


def check(nodes, expectations):
    failures = []
    for no, role, name, states, least, most, text in expectations:
        found = [n for n in nodes if n.role == role and name.fullmatch(n.name) and all(s in n.states for s in states)]
        if len(found) < least:
            failures.append(f"line {no}: {text}: found {len(found)}, expected at least {least}")
        if most is not None and len(found) > most:
            failures.append(f"line {no}: {text}: found {len(found)}, expected at most {most}")
    return failures


def secret_failures(nodes, secrets):
    return [f"a node shows the secret: {n.line().strip()}" for n in nodes for secret in secrets
            if any(secret in text for text in n.readable)]


def stop_all(procs):
    """Ends the processes a run started, politely first."""
    for proc in procs:
        if proc is not None and proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()


def input_arguments(provider=True, shots=True):
    """The options every run with real input takes: the program, the demo provider (unless the run serves
    its own), how long a wait may last, and where the pictures are kept."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    if provider:
        ap.add_argument("--provider", required=True)
        ap.add_argument("--media")
    ap.add_argument("--timeout", type=float, default=120)
    if shots:
        ap.add_argument("--shots", help="keep the pictures in this folder")
    return ap


class InputSession:
    def __init__(self, pyatspi, work, port, shots):
        self.pyatspi, self.work, self.port, self.shots = pyatspi, work, port, shots


@contextlib.contextmanager
def input_session(args, prefix):
    """What a run with real input stands on: the accessibility bus, openbox (keys and clicks go where a window
    manager sends them), a work folder, a free port and, with --provider, the demo provider on it. Ends them
    all on the way out."""
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run inside dbus-run-session: the controls are found over a private session bus")
    bus = start_bus()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.TemporaryDirectory(prefix=prefix)
    shots = getattr(args, "shots", None) or os.path.join(work.name, "shots")
    os.makedirs(shots, exist_ok=True)
    port = free_port()
    provider = start_provider(args.provider, work.name, port, args.media) if getattr(args, "provider", None) else None
    try:
        if provider is not None and not wait_for_port(port, 120):
            sys.exit("the demo provider did not start")
        import pyatspi  # after the bus is up: the registry connects on import
        yield InputSession(pyatspi, work.name, port, shots)
    finally:
        stop_all((provider, wm, bus))
        work.cleanup()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--provider", required=True)
    ap.add_argument("--media", help="the demo provider's media folder, already made")
    ap.add_argument("--expect")
    ap.add_argument("--env", action="append", default=[])
    ap.add_argument("--unset", action="append", default=[], help="leave this variable out of the program's environment")
    ap.add_argument("--wait-line", help="a regex a line the program prints must match before the tree is read "
                    "(the scripted steps' own lines: 'step: ...', 'until: ...')")
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--wait-for", help="a regex a node's 'ROLE | NAME' line must match before the tree counts")
    ap.add_argument("--until", help="wait for a node whose whole name matches this regex")
    ap.add_argument("--secret", action="append", default=[], help="a text no node may hold")
    args = ap.parse_args()

    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run inside dbus-run-session: the tree is read over a private session bus")
    bus = start_bus()
    work = tempfile.TemporaryDirectory(prefix="korvante-atspi-")
    port = free_port()
    provider = start_provider(args.provider, work.name, port, args.media)
    program = None
    try:
        if not wait_for_port(port, 120):
            sys.exit("the demo provider did not start")
        env = program_env(work.name, port, args.env, args.unset)
        import pyatspi  # after the bus is up: the registry connects on import
        program, out, errors, app = launch(pyatspi, args.program, env, args.timeout)
        if app is None:
            sys.exit("the program never showed up on the accessibility bus")
        if args.wait_line and out.wait_for(re.compile(args.wait_line), args.timeout) is None:
            print("\n".join(out.last(20)))
            sys.exit(f"waited {args.timeout:.0f} s for the program to print a line matching {args.wait_line!r}")
        nodes, settled = settled_tree(pyatspi, app, args.timeout, re.compile(args.wait_for) if args.wait_for else None,
                             re.compile(args.until) if args.until else None, everything=bool(args.secret))
        print(f"accessibility tree of {os.path.basename(args.program)} ({len(nodes)} nodes):")
        for n in nodes:
            print(n.line())
        if args.expect or args.secret:
            failures = check(nodes, parse_expectations(args.expect)) if args.expect else []
            failures += secret_failures(nodes, args.secret)
            for f in failures:
                print("MISSING " + f)
            if failures:
                print("the program's last lines:\n" + "\n".join(out.last()))
                return 1
            print("every expected node is there")
        given_up = errors.waits_given_up()
        if given_up:
            print("a scripted wait gave up:\n" + "\n".join(given_up))
            return 1
        if not settled:
            print("the tree never came to the state the run waits for (above)")
            return 1
        return 0
    finally:
        stop_all((program, provider, bus))
        work.cleanup()


if __name__ == "__main__":
    sys.exit(main())
