#!/usr/bin/env python3
"""Walks the real program's accessibility tree over AT-SPI, one run per state, and compares it with the
screens' tables (tests/ui/a11y/<table>.tsv, the format is told in tests/ui/support/a11y_walk.h).

Each line of states.tsv is one state, tab-separated: its name, the tables it is checked against
(comma-separated; "!name" for a covered screen, none of whose rows may be shown), the scripted steps that
reach it, and options, one a column:
  empty                  an empty data folder and no account: the program opens on sign-in
  secret=TEXT            a text typed on the way that no node may hold (name, description, text, value)
  type=ROLE|NAME|TEXT    once the steps are done, click the node of that role and name and type TEXT
                         (TEXT is a secret too)
  filled=OBJECTNAME      the field the typing goes to: the picture waits until it holds text
  env=NAME=VALUE         more of the program's environment ("{work}" is the run's own folder)
  unset=NAME             a variable of the runs' usual environment left out (KR_NO_SPLASH: the welcome shows)

A run starts the program with the steps and a final `shot:<state>`, waits for that picture's
`frame saved:` line, walks the tree, checks it and ends the program. Over AT-SPI a selector cannot be
seen, so a row is met by any node of its role and name; a bound name (`=EXPR`) matches any text that is not
empty and a bound part (`{EXPR}`) any text (the in-process walk checks the binding).

Run inside a private D-Bus session under Xvfb (the ctest entries do both):
  dbus-run-session -- xvfb-run -a python3 walk.py --program korvante --provider korvante-demo-provider \\
      --state live [--shots DIR]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "atspi"))
import atspi_tree  # noqa: E402  (the bus, provider and tree reading are shared with the screens' checks)

NAMED_ROLES = ("push button", "check box", "text", "password text")


class Row:
    def __init__(self, table, line, fields):
        self.table, self.line = table, line
        self.selector, self.role, self.name = fields[0].strip(), fields[1].strip(), fields[2]
        checked = fields[3].strip() if len(fields) > 3 else ""
        self.checked = {"checked": True, "unchecked": False}.get(checked)
        self.secret = len(fields) > 4 and fields[4].strip() == "secret"
        box = fields[5].strip().split(",") if len(fields) > 5 and fields[5].strip() else None
        self.rect = tuple(float(v) for v in box) if box else None
        if not self.selector or not self.role or not self.name or (box and len(box) != 4):
            sys.exit(f"{self.where()}expected selector, role, name[, checked[, secret[, x,y,w,h]]]")
        self.pattern = re.compile(self.name_regex())

    def where(self):
        return f"{self.table}.tsv:{self.line}: "

    def name_regex(self):
        if self.name == '""':
            return ""
        if self.name.startswith("="):
            # A choice between two literals ("cond ? \"A\" : \"B\"") is one of them; any other binding some
            # text, so that a row is not met by an empty node of its role.
            choice = re.fullmatch(r'[^"]*\?\s*"([^"]*)"\s*:\s*"([^"]*)"\s*', self.name[1:])
            return "|".join(re.escape(c) for c in choice.groups()) if choice else ".+"
        parts = re.split(r"\{[^}]*\}", self.name)
        return ".*".join(re.escape(p) for p in parts)

    def text(self):
        return f"{self.selector} {self.role} {self.name}"


def read_table(name):
    rows = []
    with open(os.path.join(HERE, name + ".tsv"), encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            rows.append(Row(name, no, line.split("\t")))
    return rows


def read_states():
    states = {}
    with open(os.path.join(HERE, "states.tsv"), encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) < 3:
                sys.exit(f"states.tsv:{no}: expected name, tables, steps[, options]")
            states[fields[0]] = {"tables": fields[1].split(","), "steps": fields[2].strip(),
                                 "options": [o.strip() for o in fields[3:] if o.strip()]}
    return states


def near(a, b):
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


def compare(nodes, rows, covered=()):
    failures = []
    for row in rows:
        same_role = [n for n in nodes if n.role == row.role]
        found = [n for n in same_role if row.pattern.fullmatch(n.own_name)]
        if row.checked is not None:
            found = [n for n in found if ("checked" in n.states) == row.checked]
        if row.secret:
            found = [n for n in found if all(c in "\u25cf\u2022*" for c in n.text)]
        if row.rect:
            found = [n for n in found if n.extents and near(n.extents, row.rect)]
        if not found:
            seen = ", ".join(sorted({f'"{n.own_name}"' for n in same_role})[:12])
            failures.append(f"{row.where()}{row.text()}: no such node (nodes of that role: {seen or 'none'})")
    for role in NAMED_ROLES:
        allowed = sum(1 for r in rows if r.role == role and r.name == '""')
        unnamed = [n for n in nodes if n.role == role and not n.own_name and "visible" in n.states]
        if len(unnamed) > allowed:
            failures.append(f"{len(unnamed)} {role} nodes without a name, the tables allow {allowed}")
    # A covered screen's rows may meet no visible node (a hidden one stays in Qt's tree without that state).
    # Over AT-SPI a row is only its role and name, so a row that a shown screen's row could meet too, or
    # whose name is bound, says nothing here.
    shown = {(r.role, r.name) for r in rows}
    visible = [n for n in nodes if "visible" in n.states]
    for row in covered:
        if (row.role, row.name) in shown or row.name.startswith("=") or "{" in row.name or row.name == '""':
            continue
        if any(n.role == row.role and row.pattern.fullmatch(n.own_name) for n in visible):
            failures.append(f"{row.where()}{row.text()}: shown, though it is covered")
    return failures


def type_into(pyatspi, app, typed, seconds):
    role, name, text = typed.split("|", 2)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for node_acc in all_accessibles(app):
            try:
                if node_acc.getRoleName() == role and (node_acc.name or "") == name:
                    e = node_acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    x, y = e.x + e.width // 2, e.y + e.height // 2
                    pyatspi.Registry.generateMouseEvent(x, y, "b1c")
                    # The field's node does not tell AT-SPI when it takes the focus: a moment for the click.
                    time.sleep(0.5)
                    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
                    return True
            except Exception:
                continue
        time.sleep(1)
    return False


def all_accessibles(app):
    stack = [app]
    while stack:
        acc = stack.pop()
        yield acc
        try:
            stack.extend(acc.getChildAtIndex(i) for i in range(min(acc.childCount, 500)))
        except Exception:
            continue


def run_state(args, name, state):
    rows = [r for t in state["tables"] if not t.startswith("!") for r in read_table(t)]
    covered = [r for t in state["tables"] if t.startswith("!") for r in read_table(t[1:])]
    options = state["options"]
    secrets = [o.partition("=")[2] for o in options if o.startswith("secret=")]
    typing = [o.partition("=")[2] for o in options if o.startswith("type=")]
    secrets += [t.split("|", 2)[2] for t in typing]
    os.makedirs(args.shots, exist_ok=True)
    shot = os.path.join(args.shots, name + ".png")
    if os.path.exists(shot):
        os.remove(shot)
    steps = state["steps"]
    user_steps = len([s for s in steps.split(";") if s.strip()])
    filled = [o.partition("=")[2] for o in options if o.startswith("filled=")]
    if typing and not filled:
        return ["a state that types needs filled=OBJECTNAME: the field the picture waits for"]
    # A password field tells AT-SPI nothing of its text: the program itself says once the field holds it.
    for field in filled:
        steps += ";until:filled:" + field
    steps = (steps + ";" if steps else "") + "shot:" + name

    bus = atspi_tree.start_bus()
    work = tempfile.TemporaryDirectory(prefix="korvante-a11y-")
    port = atspi_tree.free_port()
    provider = atspi_tree.start_provider(args.provider, work.name, port, args.media)
    program = None
    try:
        if not atspi_tree.wait_for_port(port, 120):
            return ["the demo provider did not start"]
        extra = [o.partition("=")[2] for o in options if o.startswith("env=")]
        # The end-of-run picture would quit the program: the walk ends it itself.
        extra += [f"KR_SNAPSHOT={os.path.join(args.shots, name + '-end.png')}", "KR_SNAPSHOT_AFTER=3600",
                  f"KR_TEST_STEPS={steps}"]
        unset = ["KR_XTREAM", "KR_USER", "KR_PASS"] if "empty" in options else []
        unset += [o.partition("=")[2] for o in options if o.startswith("unset=")]
        env = atspi_tree.program_env(work.name, port, extra, unset)
        import pyatspi  # after the bus is up: the registry connects on import
        program, out, errors, app = atspi_tree.launch(pyatspi, args.program, env, args.timeout)
        if app is None:
            return ["the program never showed up on the accessibility bus"]
        if typing:
            if user_steps and not out.wait_for(re.compile(r"^step: "), args.timeout):
                return ["the steps never started"]
            for _ in range(user_steps - 1):
                out.wait_for(re.compile(r"^step: "), args.timeout)
            for typed in typing:
                if not type_into(pyatspi, app, typed, args.timeout):
                    return [f"no node to type into: {typed.rsplit('|', 1)[0]}"]
        saved = out.wait_for(re.compile(r"^frame saved: .*" + re.escape(os.sep + name + ".png")), args.timeout)
        if saved is None:
            return [f"no picture of the state within {args.timeout:.0f} s; the program said:"] + out.seen[-20:]
        print(saved)
        # Parts of a screen may still be filling in: read again until the tables hold or time is up.
        deadline = time.monotonic() + args.settle
        while True:
            nodes = atspi_tree.read_tree(pyatspi, app, extents=True, all_states=True, everything=bool(secrets))
            failures = compare(nodes, rows, covered) + atspi_tree.secret_failures(nodes, secrets)
            if not failures or time.monotonic() > deadline:
                break
            time.sleep(1.0)
        print(f"state {name}: {len(nodes)} nodes")
        for n in nodes:
            box = f" @ {','.join(str(v) for v in n.extents)}" if n.extents else ""
            shown = sorted(s for s in n.states if s in atspi_tree.SHOWN_STATES)
            print("  " * n.depth + f'{n.role} "{n.name}"' + (f" [{', '.join(shown)}]" if shown else "") + box)
        return failures + [f"a scripted wait gave up: {line}" for line in errors.waits_given_up()]
    finally:
        atspi_tree.stop_all((program, provider, bus))
        work.cleanup()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program")
    ap.add_argument("--provider")
    ap.add_argument("--media", help="the demo provider's media folder, already made")
    ap.add_argument("--state", action="append", help="the states to walk (all when none is named)")
    ap.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), "korvante-a11y-shots"))
    ap.add_argument("--timeout", type=float, default=180)
    ap.add_argument("--settle", type=float, default=120)
    ap.add_argument("--list", action="store_true", help="print the states' names")
    args = ap.parse_args()
    states = read_states()
    if args.list:
        print("\n".join(states))
        return 0
    if not args.program or not args.provider:
        sys.exit("--program and --provider are needed")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run inside dbus-run-session: the tree is read over a private session bus")
    failed = 0
    for name in args.state or list(states):
        if name not in states:
            sys.exit(f"no state {name} in states.tsv")
        failures = run_state(args, name, states[name])
        for f in failures:
            print("FAULT " + f)
        print(f"state {name}: " + ("every row is there, no secret shows" if not failures else "FAILED"))
        failed += bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
