#!/usr/bin/env python3
"""The real file dialog, used as a person would: under a window manager, with real pointer and key events.

Saves the diagnostic report through its save dialog (found over AT-SPI by its title, its named file name
field and folder-up button; a whole path to another folder typed and Return pressed in the field, with
xdotool), then a backup through "Save a backup" (a "~/…" path typed and its Save button clicked), then, in a
fresh library, types that file's whole path into "Restore a backup", whose rows read their names, and waits
for the restore card. No test switch stands in for any dialog.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a python3 file_dialog_input.py --program korvante --provider korvante-demo-provider
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402


def nodes_with_places(pyatspi, app):
    """(role, name, text, (x, y, w, h) on the screen) of every node; a field's text apart from its name."""
    return [(n.role, n.own_name, n.text, n.extents)
            for n in at.read_tree(pyatspi, app, extents=True, coords=pyatspi.DESKTOP_COORDS)]


def named(name):
    return lambda n, _text: n == name


def wait_for_nodes(pyatspi, app, wanted, seconds):
    """Waits until a node matches each (role, predicate of name and text) of `wanted`; returns their boxes,
    or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        nodes = nodes_with_places(pyatspi, app)
        boxes = []
        for role, test in wanted:
            box = next((b for r, n, t, b in nodes if r == role and test(n, t) and b and b[2] > 0 and b[3] > 0),
                       None)
            boxes.append(box)
        if all(boxes):
            return boxes
        time.sleep(0.5)
    return None


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def click(box):
    """A press and a release a moment apart, as a hand makes them: a window drawing in software on a busy
    machine can miss a release that follows its press at once."""
    x, y, w, h = box
    xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    time.sleep(0.2)
    xdo("mousedown", "1")
    time.sleep(0.15)
    xdo("mouseup", "1")


def type_file_name(pyatspi, app, field, name, seconds):
    """Types `name` over the field's text and waits until the field reads it: keys still on their way
    when Save is clicked would save under a name half typed."""
    click(field)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "30", name)
    if wait_for_nodes(pyatspi, app, [("text", lambda n, t: n == "File name" and t == name)], seconds) is None:
        sys.exit(f"the file name field did not read \"{name}\" within {seconds:.0f} s of typing it")


def run_leg(pyatspi, args, work, port, steps, title, button, field, extra_env=(), unset=()):
    """Starts the program with `steps` and waits for the dialog named `title` with `field` (a (role,
    predicate) pair) and `button`; returns (program, output, errors, app, boxes) with the program still
    running. Every dialog's folder-up button is named."""
    env = at.program_env(work, port, [f"KR_TEST_STEPS={steps}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}", *extra_env], unset)
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    if app is None:
        sys.exit("the program never showed up on the accessibility bus")
    boxes = wait_for_nodes(pyatspi, app, [("dialog", named(title)), field, ("push button", named(button)),
                                          ("push button", named("Parent folder"))], args.timeout)
    if boxes is None:
        for role, name, text, _ in nodes_with_places(pyatspi, app):
            print(f'{role} "{name}" {text!r}')
        at.stop_all((program,))
        sys.exit(f"waited {args.timeout:.0f} s for the dialog \"{title}\" with its file, \"{button}\" and a "
                 "folder-up button named \"Parent folder\"")
    return program, out, errors, app, boxes[:3]


def fail_on_given_up_waits(errors, leg):
    """A scripted wait that gave up means the steps ran on without what they waited for: the leg proves
    nothing then."""
    given_up = errors.waits_given_up()
    if given_up:
        sys.exit(f"in the {leg}, a scripted wait gave up:\n" + "\n".join(given_up))


def wait_for_file(path, seconds, missing, after):
    """Waits until the dialog's file is written; ends the run saying what was done when it is not."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not os.path.exists(path):
        time.sleep(0.3)
    if not os.path.exists(path):
        sys.exit(f"{missing} at {path} {seconds:.0f} s after {after}")


def main():
    args = at.input_arguments(shots=False).parse_args()
    with at.input_session(args, "korvante-dialog-") as s:
        pyatspi, work, port = s.pyatspi, s.work, s.port
        programs = []
        try:
            # The diagnostic report: the file name field is named for a reader, a whole path typed there is
            # taken as it is, and Return in it saves as Save does.
            reports = os.path.join(work, "reports")
            os.makedirs(reports)
            program, out, errors, app, (_, field, _) = run_leg(
                pyatspi, args, work, port, "until:channels;rail:settings;section:about;diag",
                "Save a diagnostic report", "Save",
                ("text", lambda n, t: n == "File name" and t == "KORVANTE diagnostic report.txt"))
            programs.append(program)
            report = os.path.join(reports, "report.txt")
            type_file_name(pyatspi, app, field, report, args.timeout)
            xdo("key", "Return")
            wait_for_file(report, args.timeout, "no report", "Return in the dialog's file name field")
            with open(report, encoding="utf-8") as f:
                if not f.read().startswith("KORVANTE Desktop "):
                    sys.exit(f"{report} is not the diagnostic report")
            fail_on_given_up_waits(errors, "report dialog's run")
            print(f"Return in the save dialog's file name field wrote {report}")
            at.stop_all((program,))

            # Save: the dialog proposes the dated name in the home folder; a path into a folder of the home
            # folder is typed instead, as "~/…".
            os.makedirs(os.path.join(work, "backups"))
            program, out, errors, app, (_, field, save) = run_leg(
                pyatspi, args, work, port, "until:channels;invoke:backup-save", "Save a backup", "Save",
                ("text", lambda n, t: n == "File name" and t.startswith("korvante-backup-")))
            programs.append(program)
            type_file_name(pyatspi, app, field, "~/backups/picked.json", args.timeout)
            click(save)
            target = os.path.join(work, "backups", "picked.json")
            wait_for_file(target, args.timeout, "no backup", "Save was clicked in the dialog")
            with open(target, encoding="utf-8") as f:
                document = json.load(f)
            if "korvante-backup" not in json.dumps(document):
                sys.exit(f"{target} is not a backup file")
            fail_on_given_up_waits(errors, "save dialog's run")
            print(f"the save dialog wrote {target}")
            at.stop_all((program,))

            # Restore, in a library of its own with no playlist: the open dialog picks the file saved above.
            os.rename(os.path.join(work, "data"), os.path.join(work, "first-data"))
            # The open dialog starts in the home folder, whose rows read their names; the file's whole path is
            # typed into its name field and Return pressed.
            program, out, errors, app, (_, field, _) = run_leg(
                pyatspi, args, work, port, "invoke:backup-pick", "Restore a backup", "Open",
                ("text", named("File name")), unset=("KR_XTREAM", "KR_USER", "KR_PASS"))
            programs.append(program)
            if wait_for_nodes(pyatspi, app, [("list item", named("backups")), ("list item", named("reports"))],
                              args.timeout) is None:
                for role, name, text, _ in nodes_with_places(pyatspi, app):
                    print(f'{role} "{name}" {text!r}')
                sys.exit("the open dialog's rows do not read their folders' names")
            type_file_name(pyatspi, app, field, target, args.timeout)
            xdo("key", "Return")
            if wait_for_nodes(pyatspi, app, [("push button", named("Restore"))], args.timeout) is None:
                print("\n".join(out.last(20)))
                sys.exit("the restore card never came after the file was picked in the open dialog")
            fail_on_given_up_waits(errors, "open dialog's run")
            print("the path typed into the open dialog picked the backup: the restore card is shown")
            return 0
        finally:
            at.stop_all(programs)


if __name__ == "__main__":
    sys.exit(main())
