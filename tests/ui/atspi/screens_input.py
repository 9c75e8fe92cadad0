#!/usr/bin/env python3
"""Four screens used as a person would: under a window manager, with real pointer and key events.

- Live TV, "2" typed, a film played from the Films page; during the film the sound and picture panel is
  opened and its "2×" is clicked; Escape, Live TV: the channel plays again under its name, and Watch shows
  it in full screen. Nothing says the channel did not play.
- On the sign-in screen of an empty library at 1280 × 640, a backup is picked in the open dialog: Restore
  and Cancel are in view without scrolling.
- The window resized to its smallest, 960 × 600, by the window manager at Text size Large: Watch,
  Favourite and Record in view and apart; Watch clicked, f in full screen says "Added to favourites".
- A backup saved without a passphrase, restored: the account's user name and password typed into its
  editor and "Sign in" clicked; the account is checked and the playlist updates. The same for another
  device's backup of an M3U account link, whose masked link is typed again.

Controls are found over AT-SPI and clicked at their centres with xdotool; pictures come from the X server
(ffmpeg's x11grab) and are probed at single points. `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 screens_input.py --program korvante \
      --provider korvante-demo-provider
"""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, nodes_with_places, xdo  # noqa: E402

DID_NOT_PLAY = "This channel did not play"
# The player column names the channel with the picture's quality badge, which only a picture has.
PLAYING_WORLD_REPORT = [("label", lambda n: re.fullmatch(r"World Report · (SD|HD|FHD|4K)", n) is not None)]


class Failed(Exception):
    pass


KEEP_GOING = []  # with --keep-going: the faults seen, the run going on past each


def tune_world_report(pyatspi, app, live, args):
    """Live TV clicked and "2" typed until World Report plays. A key typed while the window manager still gives
    the focus to the new window goes nowhere: the number is typed again then, as a person would."""
    for attempt in range(3):
        click(live)
        time.sleep(1.0)
        key("2")
        try:
            return wait_nodes(pyatspi, app, PLAYING_WORLD_REPORT, args.timeout if attempt == 2 else 15,
                              "World Report playing after \"2\" was typed")
        except Failed:
            if attempt == 2:
                raise


def fault(text):
    """A fault the run checks for: it ends the run, or with --keep-going is noted and passed."""
    if KEEP_GOING == [None]:
        raise Failed(text)
    KEEP_GOING.append(text)
    print("FAULT: " + text, flush=True)


@contextlib.contextmanager
def ended_with_its_lines(program, out):
    """Ends the program on the way out; a failed check first prints the program's last lines."""
    try:
        yield
    except Failed:
        print("\n".join(out.last(25)))
        raise
    finally:
        at.stop_all((program,))


@contextlib.contextmanager
def fault_checked_session(args, prefix):
    """The input session of a run whose faults end it: the first one, or with --keep-going all at the end."""
    KEEP_GOING[:] = [] if args.keep_going else [None]
    with at.input_session(args, prefix) as s:
        try:
            yield s
        except Failed as e:
            sys.exit(str(e))
        if KEEP_GOING and KEEP_GOING != [None]:
            sys.exit("faults:\n" + "\n".join(KEEP_GOING))


def save_backup(args, work, port, backup):
    """A backup of the demo account, saved by the program itself without a passphrase, at `backup`."""
    env = at.program_env(work, port, ["KR_TEST_STEPS=until:channels;invoke:backup-save",
                                      f"KR_TEST_BACKUP_PATH={backup}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"])
    program, _out, _errors = at.start_program(args.program, env)
    deadline = time.monotonic() + args.timeout
    while time.monotonic() < deadline and not os.path.exists(backup):
        time.sleep(0.3)
    at.stop_all((program,))
    if not os.path.exists(backup):
        raise Failed("no backup was saved")


def wait_nodes(pyatspi, app, wanted, seconds, what):
    """Waits until a shown node matches each (role, predicate); returns their boxes (desktop coordinates)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        nodes = nodes_with_places(pyatspi, app)
        boxes = []
        for role, test in wanted:
            boxes.append(next((b for r, n, _t, b in nodes if r == role and test(n) and b and b[2] > 0 and b[3] > 0),
                              None))
        if all(boxes):
            return boxes
        time.sleep(0.4)
    shown = [f"{r} \"{n}\" {b}" for r, n, _t, b in nodes_with_places(pyatspi, app)
             if r not in ("filler", "panel") and b and b[2] > 0]
    raise Failed(f"waited {seconds:.0f} s for {what}; the window had:\n  " + "\n  ".join(shown[:400]))


def names(pyatspi, app):
    return [n for _, n, _t, _b in nodes_with_places(pyatspi, app)]


def frame_box(pyatspi, app):
    return wait_nodes(pyatspi, app, [("frame", lambda n: True)], 30, "the window's frame")[0]


def resize_window(pyatspi, app, program, width, height):
    """Asks the window manager for the program's window at width × height, and returns the frame's box once
    it has that size (or what it has after 30 s)."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                             capture_output=True, text=True).stdout.split()
    if not windows:
        raise Failed("the program's window was not found")
    for window in windows:
        subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], check=False)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        box = frame_box(pyatspi, app)
        if tuple(box[2:]) == (width, height):
            break
        time.sleep(0.3)
    print(f"the window is {box[2]} × {box[3]}")
    return box


def grab(path):
    """The whole screen as a PNG, as the X server has it."""
    display = os.environ.get("DISPLAY", ":0")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", display, "-frames:v", "1", path],
                   check=True)
    return path


def pixel(path, x, y):
    """The colour at (x, y) of a PNG, read through ffmpeg (no image library on the machine's Python)."""
    out = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-vf", f"crop=1:1:{x}:{y}", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return tuple(out[:3])


def near(colour, want, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))


def key(name):
    xdo("key", "--clearmodifiers", name)


def film_and_back(pyatspi, args, work, port, shots):
    # The demo account's films come with an update: that much is set up by steps, the rest is by hand.
    env = at.program_env(work, port, ["KR_TEST_STEPS=refresh:0;until:imported;state",
                                      "KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900",
                                      f"HOME={work}"])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(r"^step: state$"), args.timeout) is None:
            raise Failed("the demo account's update did not end")
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
        wait_nodes(pyatspi, app, [("label", lambda n: re.fullmatch(r"\d+ channels?", n) is not None)], args.timeout,
                   "the channel list")
        tune_world_report(pyatspi, app, live, args)
        print("typed 2: World Report plays")

        (films,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Films")], 10, "the Films button")
        click(films)
        # The demo's 90-s film: a 12-s one can end on a loaded machine before the panel is tried.
        (poster,) = wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("The Long Night"))], args.timeout,
                               "the film's poster")
        # The picture above the title is what takes the click.
        click((poster[0], poster[1] - 120, poster[2], 40))
        (play,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Play" or n.startswith("Resume from"))],
                             args.timeout, "the film's Play button")
        click(play)
        wait_nodes(pyatspi, app, [("label", lambda n: re.fullmatch(r"0:0[4-9]|0:[1-5]\d|[1-9]\d*:\d\d", n)
                                   is not None)], args.timeout, "the film 4 s in")
        print("the film plays, 4 s in")

        # The sound and picture panel during the film: every speed inside the window and under the pointer.
        # The pointer moved over the picture brings the bar back, as it does for a person.
        fx, fy, fw, fh = frame_box(pyatspi, app)
        xdo("mousemove", "--sync", str(fx + fw // 2), str(fy + fh // 2))
        xdo("mousemove_relative", "--sync", "12", "12")
        (panel_button,) = wait_nodes(pyatspi, app, [("push button", lambda n: n.startswith("Sound, subtitles"))],
                                     30, "the bar's sound and picture button")
        click(panel_button)
        speeds = wait_nodes(pyatspi, app, [("radio button", lambda n, s=s: n == s)
                                           for s in ("0.5×", "0.75×", "1×", "1.25×", "1.5×", "2×")],
                            args.timeout, "the six speeds")
        fx, fy, fw, fh = frame_box(pyatspi, app)
        # The panel is 380 px wide, 20 px from the window's right edge, its rows inside a 22-px margin.
        panel_left, panel_right = fx + fw - 400, fx + fw - 20
        for label, (x, y, w, h) in zip(("0.5×", "0.75×", "1×", "1.25×", "1.5×", "2×"), speeds):
            print(f"speed {label}: x {x - panel_left}..{x + w - panel_left} of the 380-px panel")
            if x < panel_left or x + w > panel_right:
                fault(f"the speed {label} lies outside the panel ({x - panel_left}..{x + w - panel_left})")
        two = speeds[-1]
        click(two)
        # The chosen pill fades in: wait (bounded) for its colour rather than a set time.
        deadline = time.monotonic() + 30
        while True:
            shot = grab(os.path.join(shots, "panel.png"))
            colour = pixel(shot, two[0] + 8, two[1] + two[3] // 2)
            if near(colour, (0xF2, 0xF2, 0xF0)) or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        print(f"\"2×\" after its click: {colour}")
        if not near(colour, (0xF2, 0xF2, 0xF0)):
            fault(f"\"2×\" was clicked but is not the chosen speed (colour {colour})")
        key("Escape")  # the panel
        time.sleep(0.5)
        key("Escape")  # the film
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout,
                             "the rail after the film")
        click(live)
        try:
            wait_nodes(pyatspi, app, PLAYING_WORLD_REPORT, args.timeout,
                       "World Report playing again on Live TV")
        except Failed as e:
            fault(str(e).split(";")[0])
        finally:
            grab(os.path.join(shots, "live-after-film.png"))
        said = [n for n in names(pyatspi, app) if DID_NOT_PLAY in n or n.startswith("World Report")]
        print("Live TV reads: " + " | ".join(said))
        if any(DID_NOT_PLAY in n for n in said):
            fault("Live TV says the channel did not play")
        print("Live TV after the film: World Report plays again")

        (watch,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Watch")], 10, "Watch")
        click(watch)
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Esc to leave full screen")], args.timeout,
                   "full screen")
        # Long enough for the watchdog to call a channel that plays nothing a failure.
        time.sleep(5)
        shot = grab(os.path.join(shots, "watch-after-film.png"))
        said = [n for n in names(pyatspi, app) if DID_NOT_PLAY in n or n.startswith("World Report")]
        print("full screen reads: " + " | ".join(said))
        if any(DID_NOT_PLAY in n for n in said):
            fault("full screen says the channel did not play: " + " | ".join(said))
        colour = pixel(shot, fx + fw // 2, fy + fh // 2)
        print(f"the picture's centre: {colour}")
        if near(colour, (0, 0, 0), 12):
            fault(f"full screen shows a black picture ({colour})")
        print("Watch: World Report in full screen, named")
    given_up = errors.waits_given_up()
    if given_up:
        raise Failed("a scripted wait gave up:\n" + "\n".join(given_up))


def restore_at_the_smallest_window(pyatspi, args, work, port, shots):
    # A backup of the demo account to pick (made by the program itself; the pick below is the real dialog).
    backup = os.path.join(work, "picked.json")
    save_backup(args, work, port, backup)
    shutil.move(os.path.join(work, "data"), os.path.join(work, "first-data"))

    env = at.program_env(work, port, ["KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900",
                                      f"HOME={work}"], unset=("KR_XTREAM", "KR_USER", "KR_PASS"))
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        (offer,) = wait_nodes(pyatspi, app, [("push button", lambda n: n.startswith("Restore a backup"))],
                              args.timeout, "the sign-in screen's restore offer")
        fx, fy, fw, fh = resize_window(pyatspi, app, program, 1280, 640)
        (offer,) = wait_nodes(pyatspi, app, [("push button", lambda n: n.startswith("Restore a backup"))], 30,
                              "the restore offer at 1280 × 640")
        ox, oy, ow, oh = offer
        if oy + oh > fy + fh:
            # The offer sits at the foot of the form: scrolled to with the wheel, as a person would.
            xdo("mousemove", "--sync", str(fx + fw // 2), str(fy + fh // 2))
            for _ in range(40):
                xdo("click", "5")
            time.sleep(0.5)
            (offer,) = wait_nodes(pyatspi, app, [("push button", lambda n: n.startswith("Restore a backup"))], 30,
                                  "the restore offer scrolled into view")
        click(offer)
        (entry, open_button) = wait_nodes(pyatspi, app, [("label", lambda n: n == "picked.json"),
                                                         ("push button", lambda n: n == "Open")], args.timeout,
                                          "the open dialog with the backup")
        click(entry)
        click(open_button)
        restore, cancel = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Restore"),
                                                    ("push button", lambda n: n == "Cancel")], args.timeout,
                                     "the restore card")
        # The card scrolls into view: wait (bounded) until both buttons are inside the window, then judge.
        fx, fy, fw, fh = frame_box(pyatspi, app)
        deadline = time.monotonic() + 30
        while (any(y < fy or y + h > fy + fh for (_x, y, _w, h) in (restore, cancel))
               and time.monotonic() < deadline):
            time.sleep(0.3)
            restore, cancel = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Restore"),
                                                        ("push button", lambda n: n == "Cancel")], 10,
                                         "the restore card")
        grab(os.path.join(shots, "restore-1280x640.png"))
        hidden = False
        for label, (x, y, w, h) in (("Restore", restore), ("Cancel", cancel)):
            print(f"{label}: y {y - fy}..{y + h - fy} in the {fh}-px window")
            if y < fy or y + h > fy + fh:
                hidden = True
                fault(f"{label} opens out of sight (y {y - fy}..{y + h - fy} of {fh})")
        if not hidden:
            print("the restore card opens in view: Restore and Cancel are on the screen")


def live_at_960(pyatspi, args, work, port, shots):
    """The window resized by the window manager to 960 × 600 at Text size Large: the live page's buttons in view
    and apart, Watch clicked, and f in full screen says what it did."""
    env = at.program_env(work, port, ["KR_TEST_STEPS=refresh:0;until:imported;apchoice:text_size,2;state",
                                      "KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900",
                                      f"HOME={work}"])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(r"^step: state$"), args.timeout) is None:
            raise Failed("the text size was not set")
        fx, fy, fw, fh = resize_window(pyatspi, app, program, 960, 600)
        if (fw, fh) != (960, 600):
            fault(f"the window manager's 960 × 600 gave {fw} × {fh}")
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
        tune_world_report(pyatspi, app, live, args)
        buttons = wait_nodes(pyatspi, app, [("push button", lambda n, b=b: n == b)
                                            for b in ("Watch", "Favourite", "Record")], 30, "the action buttons")
        fx, fy, fw, fh = frame_box(pyatspi, app)
        grab(os.path.join(shots, "live-960x600-large.png"))
        for label, (x, y, w, h) in zip(("Watch", "Favourite", "Record"), buttons):
            print(f"{label}: {x - fx},{y - fy} {w}x{h} in the {fw} × {fh} window")
            if x < fx or y < fy or x + w > fx + fw or y + h > fy + fh:
                fault(f"{label} lies outside the window")
        for i, a in enumerate(buttons):
            for b in buttons[i + 1:]:
                if a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]:
                    fault(f"two action buttons overlap: {a} and {b}")
        click(buttons[0])
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Esc to leave full screen")], args.timeout,
                   "full screen after Watch")
        # On a loaded machine the short sentence can come and go between two reads of the tree, so f is
        # pressed again (either sentence will do) before the run gives up.
        for attempt in range(3):
            key("f")
            try:
                wait_nodes(pyatspi, app, [("label", lambda n: n in ("Added to favourites", "Removed from favourites"))],
                           30 if attempt == 2 else 10, "a sentence after f in full screen")
                break
            except Failed:
                if attempt == 2:
                    raise
        print("f in full screen: the window says so")
        key("Escape")


def masked_link_backup(args, work, port):
    """Another device's backup of an M3U account link on the demo provider, saved without a passphrase: the
    link comes masked."""
    backup = os.path.join(work, "masked-link.json")
    with open(backup, "w", encoding="utf-8") as f:
        f.write('{"format":"korvante-backup","schemaVersion":2,"playlists":[{"key":0,"type":"M3U","name":"Links",'
                f'"url":"http://127.0.0.1:{port}/get.php?username=***&password=***&type=m3u_plus","position":0}}],'
                '"profiles":[],"encryptedCredentials":null}')
    return backup


def saved_backup(args, work, port):
    backup = os.path.join(work, "no-passwords.json")
    save_backup(args, work, port, backup)
    return backup


# What a restore without the passphrase leaves to type, by kind: the backup, the fields (role, name) with
# what is typed into each, and the picture names.
SECRET_ROADS = (
    ("password", saved_backup, (("text", "Username", "demo"), ("password text", "Password", "demo"))),
    ("link", masked_link_backup,
     (("text", "Playlist link (M3U)", "http://127.0.0.1:{port}/get.php?username=demo&password=demo&type=m3u_plus"),)),
)


def secret_again(pyatspi, args, work, port, shots, road):
    """A backup saved without a passphrase, restored on a fresh computer: Options opens the playlist's editor,
    its missing secret is typed into the fields sign-in asks for (an account's user name and password, an M3U
    link) and "Sign in" is clicked. The account line then reads the account's state and the playlist updates,
    with no playlist removed and added again."""
    name, make_backup, fields = road
    backup = make_backup(args, work, port)
    shutil.rmtree(os.path.join(work, "data"), ignore_errors=True)

    env = at.program_env(work, port, ["KR_TEST_STEPS=invoke:backup-pick;until:backup;invoke:backup-restore",
                                      f"KR_TEST_BACKUP_PATH={backup}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"], unset=("KR_XTREAM", "KR_USER", "KR_PASS"))
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        (options,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Options")], args.timeout,
                                "the restored playlist's row")
        click(options)
        wanted = [(role, lambda n, label=label: n == label) for role, label, _typed in fields]
        *boxes, sign_in = wait_nodes(pyatspi, app, wanted + [("push button", lambda n: n == "Sign in")],
                                     args.timeout, f"the {name} fields")
        for box, (_role, _label, typed) in zip(boxes, fields):
            click(box)
            xdo("type", "--delay", "30", typed.replace("{port}", str(port)))
        grab(os.path.join(shots, f"{name}-typed.png"))
        click(sign_in)
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Active · "))], args.timeout,
                   "the account's state in the editor")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Ready: "))], args.timeout,
                   "the playlist's update")
        grab(os.path.join(shots, f"{name}-taken.png"))
        shown = {(r, n) for r, n, _t, _b in nodes_with_places(pyatspi, app)}
        if any((role, label) in shown for role, label, _typed in fields):
            fault(f"the {name} fields stay after the provider took what was typed")
        print(f"the {name} typed in the editor was taken and the playlist updated")


def main():
    ap = at.input_arguments()
    ap.add_argument("--only", choices=("film", "restore", "small", "password", "link"))
    ap.add_argument("--keep-going", action="store_true", help="note each fault and go on (to see them all)")
    args = ap.parse_args()
    with fault_checked_session(args, "korvante-screens-") as s:
        if args.only in (None, "film"):
            film_and_back(s.pyatspi, args, s.work, s.port, s.shots)
        if args.only in (None, "restore"):
            restore_at_the_smallest_window(s.pyatspi, args, s.work, s.port, s.shots)
        if args.only in (None, "small"):
            live_at_960(s.pyatspi, args, s.work, s.port, s.shots)
        for road in SECRET_ROADS:
            if args.only in (None, road[0]):
                secret_again(s.pyatspi, args, s.work, s.port, s.shots, road)
    return 0


if __name__ == "__main__":
    sys.exit(main())
