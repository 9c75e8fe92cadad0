#!/usr/bin/env python3
"""Two copies of the program on one computer, each with its own folder and the other as its fixed peer
(local sync mode), used as a person would under a window manager with real pointer events.

- Both open Settings › Sync with your devices and keep in step. A's switch is clicked off and on again: A
  says it keeps in step again (not that discovery could not start), and a favourite added in A's library
  then reaches B on A's "Sync now".
- Each lists the other under its host name with the start of its id, as both have the same host name.
- B is quit and A's "Sync now" clicked: A's status says it could not connect to B, by B's name, and B's row
  says it is not on the network now.

Controls are found over AT-SPI and clicked at their centres with xdotool; `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 sync_input.py --program korvante \
      --provider korvante-demo-provider
"""
import os
import re
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, nodes_with_places  # noqa: E402
from screens_input import Failed, fault, fault_checked_session, grab, wait_nodes  # noqa: E402

SWITCH = "Sync with your phone and TV"
KEEPING = "Keeping in step with your devices."


class Copy:
    def __init__(self, pyatspi, args, work, port, name, own_port, peer_port):
        self.name, self.work = name, work
        env = at.program_env(work, port, [
            "KR_TEST_STEPS=until:channels;rail:settings;section:sync", "KR_SNAPSHOT=/nonexistent/korvante.png",
            "KR_SNAPSHOT_AFTER=900", f"HOME={work}", "KR_SYNC=local", f"KR_SYNC_PORT={own_port}",
            f"KR_SYNC_PEER=127.0.0.1:{peer_port}"])
        self.program, self.out, self.errors, self.app = at.launch(pyatspi, args.program, env, args.timeout)
        if self.app is None:
            raise Failed(f"copy {name} never showed up on the accessibility bus")

    def raise_window(self):
        """Brings the copy's window to the front, so a click lands on it and not on the other copy."""
        ids = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.program.pid)],
                             capture_output=True, text=True).stdout.split()
        if ids:
            subprocess.run(["xdotool", "windowactivate", "--sync", ids[-1]], check=False)
            time.sleep(0.5)

    def labels(self, pyatspi):
        return [n for r, n, _t, b in nodes_with_places(pyatspi, self.app) if r == "label" and b and b[2] > 0]

    def wait_label(self, pyatspi, test, seconds, what):
        try:
            return wait_nodes(pyatspi, self.app, [("label", test)], seconds, f"copy {self.name}: {what}")[0]
        except Failed as e:
            raise Failed(str(e).split("; the window had")[0] + "; its labels: " +
                         " | ".join(self.labels(pyatspi)))

    def click(self, pyatspi, role, name, seconds):
        (box,) = wait_nodes(pyatspi, self.app, [(role, lambda n: n == name)], seconds,
                            f"copy {self.name}: {role} \"{name}\"")
        self.raise_window()
        click(box)

    def favourites(self, ref):
        db = sqlite3.connect(os.path.join(self.work, "data", "library.db"), timeout=10)
        try:
            return db.execute("SELECT COUNT(*) FROM favorites WHERE ref = ?", (ref,)).fetchone()[0]
        finally:
            db.close()


def shot(shots, name):
    path = grab(os.path.join(shots, name))
    print(f"picture: {path}")


def run(pyatspi, args, work, port, shots):
    pa, pb = at.free_port(), at.free_port()
    copies = []
    try:
        os.makedirs(os.path.join(work, "a"))
        os.makedirs(os.path.join(work, "b"))
        a = Copy(pyatspi, args, os.path.join(work, "a"), port, "A", pa, pb)
        copies.append(a)
        b = Copy(pyatspi, args, os.path.join(work, "b"), port, "B", pb, pa)
        copies.append(b)
        for c in (a, b):
            c.wait_label(pyatspi, lambda n: n == KEEPING, args.timeout, "keeping in step at start")
        said = a.labels(pyatspi)
        print("A at start: " + " | ".join(n for n in said if "·" in n or "Last try" in n or "Keeping" in n))

        # Off and on again with the pointer.
        a.click(pyatspi, "check box", SWITCH, 30)
        a.wait_label(pyatspi, lambda n: n == "Sync is off.", 30, "\"Sync is off.\"")
        a.click(pyatspi, "check box", SWITCH, 30)
        a.wait_label(pyatspi, lambda n: n == KEEPING or "discovery" in n, args.timeout, "its status after on again")
        said = a.labels(pyatspi)
        print("A on again: " + " | ".join(n for n in said if "·" in n or "Last try" in n or "Keeping" in n))
        if KEEPING not in said:
            fault("switched off and on, A does not keep in step: " + " | ".join(said))
        shot(shots, "sync-on-again.png")

        # A change of A's reaches B at once on "Sync now".
        db = sqlite3.connect(os.path.join(a.work, "data", "library.db"), timeout=10)
        db.execute("INSERT INTO favorites VALUES (1, 'CHANNEL', '1:sync-input', 0, 1000)")
        db.commit()
        db.close()
        started = time.monotonic()
        a.click(pyatspi, "push button", "Sync now", 30)
        while time.monotonic() - started < args.timeout and b.favourites("1:sync-input") == 0:
            time.sleep(0.3)
        took = time.monotonic() - started
        if b.favourites("1:sync-input") == 0:
            fault(f"A's favourite did not reach B within {took:.0f} s of \"Sync now\"")
        else:
            print(f"A's favourite reached B {took:.1f} s after \"Sync now\"")

        # The same host name, told apart.
        host_rows = [n for n in said if re.search(r" \([0-9a-f]{6}\)$", n)]
        if not host_rows:
            fault("A lists B without the start of its id: " + " | ".join(said))
        else:
            print("A lists B as: " + host_rows[0])

        # B quits; A's try says so by B's name, and B's row is not shown as here.
        at.stop_all((b.program,))
        a.click(pyatspi, "push button", "Sync now", 30)
        a.wait_label(pyatspi, lambda n: n.startswith("Last try: "), args.timeout, "the failed try")
        said = a.labels(pyatspi)
        print("A after B quit: " + " | ".join(n for n in said if "·" in n or "Last try" in n))
        shot(shots, "sync-peer-gone.png")
        line = next(n for n in said if n.startswith("Last try: "))
        if "the server" in line or not host_rows or host_rows[0] not in line:
            fault("the failed try does not name B: " + line)
        if not any("not on this network now" in n for n in said):
            fault("B's row does not say it is gone: " + " | ".join(said))
        for n in said:
            if "the server" in n and "No server" not in n:
                fault("the page speaks of a server: " + n)
    finally:
        at.stop_all([c.program for c in copies])


def main():
    ap = at.input_arguments()
    ap.add_argument("--keep-going", action="store_true", help="note each fault and go on (to see them all)")
    args = ap.parse_args()
    with fault_checked_session(args, "korvante-sync-") as s:
        run(s.pyatspi, args, s.work, s.port, s.shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
