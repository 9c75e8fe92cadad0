#!/usr/bin/env python3
"""Three settings screens used as a person would: under a window manager, with real pointer and key events,
in the program's own 1440 × 900 window.

- Parental control, "Create a PIN": 1 2 3 4, a pause, 1 2 3 4 typed on the keyboard. The screen says at
  each step where the digits go: first "then OK", then, once eight digits were taken as the first entry, that
  the same eight are wanted. A second try with Return between the two entries makes the PIN.
- Playlists, a playlist's Options open, "Add a playlist" clicked: the form opens in view.
- "Save a backup…": while the drawn file dialog is up a screen reader finds nothing of the page behind it;
  the dialog is dark, and its File name field shows the whole proposed name.

Controls are found over AT-SPI and clicked at their centres with xdotool; pictures come from the X server
(ffmpeg's x11grab) and are probed at single points. `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 settings_input.py --program korvante \
      --provider korvante-demo-provider
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, nodes_with_places, xdo  # noqa: E402
from screens_input import (Failed, ended_with_its_lines, fault, frame_box, grab, key, KEEP_GOING, pixel,  # noqa: E402
                           wait_nodes)


def start(pyatspi, args, work, port, steps, wait):
    """The program with `steps`, once `wait` (a (role, predicate)) shows; returns (program, out, app, box)."""
    env = at.program_env(work, port, [f"KR_TEST_STEPS={steps}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    if app is None:
        at.stop_all((program,))
        raise Failed("the program never showed up on the accessibility bus")
    (box,) = wait_nodes(pyatspi, app, [wait], args.timeout, "the screen the steps open")
    return program, out, app, box


def labels(pyatspi, app):
    return {n for r, n, _t, b in nodes_with_places(pyatspi, app) if r == "label" and b and b[2] > 0}


def wait_label(pyatspi, app, text, seconds, what):
    return wait_nodes(pyatspi, app, [("label", lambda n: n == text)], seconds, what)[0]


def type_keys(digits):
    for d in digits:
        key(d)
        time.sleep(0.15)


def choose_pin(pyatspi, args, work, port, shots):
    program, out, app, create = start(pyatspi, args, work, port, "until:channels;rail:settings;section:parental",
                                      ("push button", lambda n: n == "Create a PIN"))
    with ended_with_its_lines(program, out):
        # The window manager may still be handing the focus to the new window: the click is the person's.
        for attempt in range(3):
            click(create)
            try:
                wait_label(pyatspi, app, "Choose a parental PIN", 15 if attempt < 2 else args.timeout,
                           "the PIN dialog")
                break
            except Failed:
                if attempt == 2:
                    raise
        said = labels(pyatspi, app)
        print("the dialog reads: " + " | ".join(sorted(n for n in said if "PIN" in n or "digits" in n)))
        if "4 to 8 digits, then OK" not in said:
            fault("the first entry does not say how it ends (no \"4 to 8 digits, then OK\")")

        type_keys("1234")
        time.sleep(1.5)  # the pause
        said = labels(pyatspi, app)
        if "Choose a parental PIN" not in said:
            fault("four digits and a pause moved on without OK")
        type_keys("1234")
        # Eight digits end the first entry by themselves: the second says how many it waits for.
        wait_label(pyatspi, app, "Type it again", 30, "the second entry after eight digits")
        said = labels(pyatspi, app)
        grab(os.path.join(shots, "pin-again-8.png"))
        print("after 1234, a pause, 1234: " + " | ".join(sorted(n for n in said if "digits" in n or "again" in n)))
        if "The same 8 digits, then OK" not in said:
            fault("the second entry does not say that the eight digits typed are what it waits for")
        type_keys("1234")
        key("Return")
        wait_label(pyatspi, app, "The two PINs were different. Start again.", 30, "the mismatch")
        if "4 to 8 digits, then OK" not in labels(pyatspi, app):
            fault("starting again does not say how an entry ends")
        print("1234 then Return: \"The two PINs were different. Start again.\"")

        # With Return between the entries, as the screen now says.
        type_keys("1234")
        key("Return")
        wait_label(pyatspi, app, "Type it again", 30, "the second entry after Return")
        said = labels(pyatspi, app)
        grab(os.path.join(shots, "pin-again-4.png"))
        if "The same 4 digits, then OK" not in said:
            fault("the second entry after four digits and Return does not say it waits for the same four")
        type_keys("1234")
        key("Return")
        wait_label(pyatspi, app, "Write down your recovery code", 30, "the recovery code after the second entry")
        print("1234 Return 1234 Return: the PIN is made, the recovery code shows")


def add_panel_in_view(pyatspi, args, work, port, shots):
    program, out, app, add = start(pyatspi, args, work, port, "until:channels;rail:settings;section:playlists;plopen:0",
                                   ("push button", lambda n: n == "Add a playlist"))
    with ended_with_its_lines(program, out):
        # The button moves down when the editor opens: found again under it.
        _down, add = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Move down"),
                                               ("push button", lambda n: n == "Add a playlist")], args.timeout,
                                "the open editor")
        fx, fy, fw, fh = frame_box(pyatspi, app)
        print(f"the window is {fw} × {fh}")
        ax, ay, aw, ah = add
        if ay + ah > fy + fh:
            raise Failed("the \"Add a playlist\" button itself is out of sight; nothing to click")
        # A click while the window manager still hands the focus to the new window may go nowhere: it is
        # made again, as a person would.
        for attempt in range(3):
            click(add)
            try:
                (submit,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Add playlist")],
                                       15 if attempt < 2 else args.timeout, "the add form's \"Add playlist\" button")
                break
            except Failed:
                if attempt == 2:
                    raise
        # The page scrolls in one step: judged once the button has stayed put.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            time.sleep(0.5)
            (again,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Add playlist")], 10, "the button")
            if again == submit:
                break
            submit = again
        grab(os.path.join(shots, "add-panel.png"))
        sx, sy, sw, sh = submit
        print(f"\"Add playlist\": y {sy - fy}..{sy + sh - fy} in the {fh}-px window")
        if sy < fy or sy + sh > fy + fh:
            fault(f"the add form opens out of sight (its \"Add playlist\" at y {sy - fy}..{sy + sh - fy} of {fh})")
        else:
            click(submit)
            # The empty form answers in words: the click reached the button in view.
            wait_nodes(pyatspi, app, [("label", lambda n: "server address" in n.lower() or "fill in" in n.lower())],
                       30, "the form's answer to an empty submission")
            print("the add form opened in view; its button takes a click")


def file_dialog_covers(pyatspi, args, work, port, shots):
    program, out, app, dialog = start(pyatspi, args, work, port, "until:channels;rail:settings;section:backup",
                                      ("push button", lambda n: n == "Save a backup…"))
    with ended_with_its_lines(program, out):
        for attempt in range(3):
            click(dialog)
            try:
                (box, field, up) = wait_nodes(pyatspi, app, [("dialog", lambda n: n == "Save a backup"),
                                                             ("text", lambda n: n == "File name"),
                                                             ("push button", lambda n: n == "Parent folder")],
                                              15 if attempt < 2 else args.timeout, "the save dialog")
                break
            except Failed:
                if attempt == 2:
                    raise
        time.sleep(1.0)  # the cover's own pass over rows made since
        nodes = nodes_with_places(pyatspi, app)
        behind = [f"{r} \"{n}\"" for r, n, _t, b in nodes
                  if n in ("Live TV", "Settings", "Backup", "Save a backup…", "Restore a backup…")
                  and r in ("push button", "label")]
        print("a screen reader finds behind the dialog: " + (", ".join(behind) or "nothing"))
        if behind:
            fault("the page behind the file dialog is still read: " + ", ".join(behind))
        text = next((t for r, n, t, b in nodes if r == "text" and n == "File name"), "")
        print(f"File name: \"{text}\" in a field {field[2]} px wide")
        if not re.fullmatch(r"korvante-backup-\d{8}-\d{6}\.json", text or ""):
            fault(f"the File name field holds \"{text}\", not the proposed name")
        shot = grab(os.path.join(shots, "save-dialog.png"))
        # The field shows the name whole when it is wide enough for it (Kumbh Sans at 13 px: under 9 px a
        # character).
        if field[2] < 9 * len(text) + 24:
            fault(f"the File name field is {field[2]} px wide: too narrow for \"{text}\"")
        x, y, w, h = box
        fx, fy, _fw, _fh = frame_box(pyatspi, app)
        # The dialog's frame and its footer (12 px in from its left and bottom edges), the field's inside and
        # the folder bar's right end.
        for where, (px, py) in (("background", (x + 12, y + h // 2)), ("footer", (x + 12, y + h - 12)),
                                ("field", (field[0] + field[2] - 12, field[1] + field[3] // 2)),
                                ("folder bar", (x + w - 40, up[1] + up[3] // 2))):
            colour = pixel(shot, px, py)
            print(f"the dialog's {where} at ({px - fx}, {py - fy}): {colour}")
            if sum(colour) / 3 > 60:
                fault(f"the dialog's {where} is light ({colour}) in the dark program")
        key("Escape")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Save a backup…")], 30,
                   "the page read again once the dialog is gone")
        print("the dialog gone, the page is read again")


def main():
    ap = at.input_arguments()
    ap.add_argument("--only", choices=("pin", "add", "dialog"))
    ap.add_argument("--keep-going", action="store_true", help="note each fault and go on (to see them all)")
    args = ap.parse_args()
    KEEP_GOING[:] = [] if args.keep_going else [None]
    with at.input_session(args, "korvante-settings-") as s:
        legs = (("pin", choose_pin), ("add", add_panel_in_view), ("dialog", file_dialog_covers))
        try:
            for name, leg in legs:
                if args.only in (None, name):
                    # Each leg in a library of its own.
                    leg_work = os.path.join(s.work, name)
                    os.makedirs(leg_work, exist_ok=True)
                    leg(s.pyatspi, args, leg_work, s.port, s.shots)
        except Failed as e:
            sys.exit(str(e))
        if KEEP_GOING and KEEP_GOING != [None]:
            sys.exit("faults:\n" + "\n".join(KEEP_GOING))
        return 0


if __name__ == "__main__":
    sys.exit(main())
