#!/usr/bin/env python3
"""The players, the menu row and finding a channel by keys, met as a person would: under a window manager,
with real pointer and keys, and a screen reader's tree beside them.

- Live TV: Ctrl+L puts the keys into "Find a channel", "sport" typed there finds Sport One and records
  nothing; R on World Report records and says which key stops it.
- The menu row: View opened with a click and closed with Escape under the resting pointer opens again on the
  next click; Alt+V opens it; the page's keys work after each.
- Live full screen: / and the keyboard's own volume key show the level; the bar and the pointer go after the
  chosen 5 s (the bar's strip turns to the picture) and come back with a move of the pointer.
- A film in full screen: the hint names Esc, the buttons are named for what they do, 9 shows the level, and
  the Stop button leaves the player.
- Settings: the reader is told which choice of a row is picked.
Nothing the program prints may be a QML error.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 players_input.py --program korvante \\
      --provider korvante-demo-provider
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, xdo  # noqa: E402
from keys_input import focused, playing, printed_errors, type_until  # noqa: E402
from screens_input import Failed, ended_with_its_lines, grab, wait_nodes  # noqa: E402


def key(name):
    xdo("key", "--clearmodifiers", name)


def strip_mean(path, box):
    """The mean brightness of the box (x, y, w, h) of a PNG, through ffmpeg."""
    x, y, w, h = box
    out = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-vf", f"crop={w}:{h}:{x}:{y}", "-f", "rawvideo",
                          "-pix_fmt", "gray", "-"], check=True, capture_output=True).stdout
    return sum(out) / max(1, len(out))


def crop_bytes(path, box):
    x, y, w, h = box
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-vf", f"crop={w}:{h}:{x}:{y}", "-f",
                           "rawvideo", "-pix_fmt", "gray", "-"], check=True, capture_output=True).stdout


def pointer_drawn(shots):
    """Whether the X server draws a pointer where it rests: the screen taken with and without it differs there."""
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, capture_output=True,
                           text=True).stdout
    x = int(re.search(r"X=(\d+)", where).group(1))
    y = int(re.search(r"Y=(\d+)", where).group(1))
    display = os.environ.get("DISPLAY", ":0")
    paths = []
    for draw in ("1", "0"):
        path = os.path.join(shots, f"pointer-{draw}.png")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", draw, "-i", display,
                        "-frames:v", "1", path], check=True)
        paths.append(path)
    box = (max(0, x - 2), max(0, y - 2), 14, 20)
    a, b = (crop_bytes(p, box) for p in paths)
    return sum(abs(p - q) for p, q in zip(a, b)) / max(1, len(a)) > 8


def label(name):
    return [("label", lambda n: n == name)]


def gone(pyatspi, app, role, name, seconds, what):
    """Waits until no shown node of that role and name is left."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(n.role == role and n.own_name == name and n.extents and n.extents[2] > 0
                   for n in at.read_tree(pyatspi, app, extents=True)):
            return
        time.sleep(0.4)
    raise Failed(f"waited {seconds:.0f} s for {what}")


def live_keys(pyatspi, args, app, out):
    (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
    click(live)
    time.sleep(1.0)
    type_until(pyatspi, app, "2", playing("2", "World Report"), args.timeout, "World Report playing after \"2\"")
    print("typed 2: World Report plays")
    # The hint names the key.
    wait_nodes(pyatspi, app, [("label", lambda n: "Ctrl+L find a channel" in n)], 30, "the key hint with Ctrl+L")

    key("ctrl+l")
    # The find box's field (its placeholder is a label of its own).
    focused(pyatspi, app, "text", "", 30)
    xdo("type", "--delay", "80", "sport")
    wait_nodes(pyatspi, app, label("Sport One"), args.timeout, "Sport One found by \"sport\"")
    if any(n.own_name.startswith("Recording ") for n in at.read_tree(pyatspi, app)):
        raise Failed("typing \"sport\" in the find box started a recording")
    print("Ctrl+L, typed sport: the list shows Sport One, nothing records")
    key("ctrl+a")
    key("BackSpace")
    key("Escape")
    time.sleep(0.5)

    key("r")
    wait_nodes(pyatspi, app, label("Recording World Report: press R again to stop"), args.timeout,
               "the notice of the recording started with R")
    print("R: \"Recording World Report: press R again to stop\"")
    key("r")
    gone(pyatspi, app, "label", "Recording World Report: press R again to stop", args.timeout,
         "the recording's notice to give way once R stopped it")


def menu_row(pyatspi, args, app):
    (view,) = wait_nodes(pyatspi, app, [("menu bar", lambda n: n == "View")], 30, "the menu row's View")
    for attempt in range(3):
        click(view)
        wait_nodes(pyatspi, app, [("menu item", lambda n: n == "TV guide")], 30,
                   f"the View menu open on click {attempt + 1}")
        key("Escape")
        gone(pyatspi, app, "menu item", "TV guide", 30, "the View menu to close with Escape")
    print("View clicked and closed with Escape three times, the pointer resting on it: it opened each time")
    # The pointer leaves; Alt with the letter opens the menu.
    xdo("mousemove", "--sync", str(view[0] + 300), str(view[1] + 400))
    key("alt+v")
    wait_nodes(pyatspi, app, [("menu item", lambda n: n == "TV guide")], 30, "the View menu opened with Alt+V")
    key("Escape")
    gone(pyatspi, app, "menu item", "TV guide", 30, "the View menu to close with Escape")
    key("4")
    wait_nodes(pyatspi, app, playing("4", "Weather Now"), args.timeout, "Weather Now tuned after the menu")
    print("Alt+V opened View; after Escape \"4\" tunes Weather Now")
    key("2")
    wait_nodes(pyatspi, app, playing("2", "World Report"), args.timeout, "World Report tuned again")


def live_fullscreen(pyatspi, args, app, shots):
    key("Return")
    (hint,) = wait_nodes(pyatspi, app, label("Esc to leave full screen"), args.timeout, "the live full-screen bar")
    frame = wait_nodes(pyatspi, app, [("frame", lambda n: True)], 30, "the window's frame")[0]
    # The bar's strip: the lowest 24 px of the screen, near black (its backdrop) while the bar shows.
    strip = (frame[0], frame[1] + frame[3] - 30, frame[2], 24)
    # The program starts muted (KR_MUTE): a step up brings the sound back. A key typed while the window
    # manager hands the full-screen window the focus goes nowhere; at 100 % a second * changes nothing.
    type_until(pyatspi, app, "asterisk", label("Volume 100 %"), 30, "the level after *")
    key("slash")
    wait_nodes(pyatspi, app, label("Volume 95 %"), 30, "the level after /")
    key("XF86AudioLowerVolume")
    wait_nodes(pyatspi, app, label("Volume 90 %"), 30, "the level after the keyboard's volume key")
    key("m")
    wait_nodes(pyatspi, app, label("Sound off"), 30, "the level after M")
    key("XF86AudioMute")
    wait_nodes(pyatspi, app, label("Volume 90 %"), 30, "the level after the keyboard's mute key")
    print("full screen: *, /, the volume key, M and the mute key show \"Volume 100 %\", \"Volume 95 %\", "
          "\"Volume 90 %\", \"Sound off\" and \"Volume 90 %\"")
    shown = strip_mean(grab(os.path.join(shots, "bar-shown.png")), strip)
    # The bar goes 5 s after the last key; waited for, as a person would look again.
    deadline = time.monotonic() + 60
    hidden = shown
    while time.monotonic() < deadline:
        time.sleep(1.0)
        hidden = strip_mean(grab(os.path.join(shots, "bar-hidden.png")), strip)
        if hidden > shown + 10:
            break
    print(f"the bar's strip: {shown:.0f} with the bar, {hidden:.0f} once it went")
    if hidden <= shown + 10:
        raise Failed(f"the full-screen bar never went (its strip stayed at {hidden:.0f}, {shown:.0f} with the bar)")
    if pointer_drawn(shots):
        raise Failed("the pointer is still drawn once the full-screen bar went")
    print("the pointer went with the bar")
    # A move of the pointer brings it back.
    xdo("mousemove", "--sync", str(hint[0] - 200), str(hint[1] - 300))
    xdo("mousemove", "--sync", str(hint[0] - 180), str(hint[1] - 280))
    back = shown
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        back = strip_mean(grab(os.path.join(shots, "bar-back.png")), strip)
        if back < hidden - 10:
            break
        time.sleep(0.3)
    print(f"after a move of the pointer the strip is {back:.0f}")
    if back >= hidden - 10:
        raise Failed("a move of the pointer did not bring the full-screen bar back")
    key("Escape")
    wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the live page again")


def film_player(pyatspi, args, app):
    (play,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Play")], args.timeout, "the film's Play")
    click(play)
    wanted = [("label", lambda n: n.endswith("Esc stop")), ("push button", lambda n: n == "Skip back"),
              ("push button", lambda n: n == "Skip forward"), ("push button", lambda n: n == "Stop")]
    stop = wait_nodes(pyatspi, app, wanted, args.timeout, "the film's bar with Stop and its hint")[3]
    print("the film's bar: \"Skip back\", \"Skip forward\", \"Stop\"; the hint ends with \"Esc stop\"")
    key("0")
    wait_nodes(pyatspi, app, label("Volume 100 %"), 30, "the level after 0 in the film")
    key("9")
    wait_nodes(pyatspi, app, label("Volume 95 %"), 30, "the level after 9 in the film")
    click(stop)
    gone(pyatspi, app, "push button", "Stop", args.timeout, "the film player to leave after Stop")
    wait_nodes(pyatspi, app, [("push button", lambda n: n == "Play" or n.startswith("Resume from"))], args.timeout,
               "the film's page again")
    print("0 and 9 showed \"Volume 100 %\" and \"Volume 95 %\"; Stop left the player")


def settings_choice(pyatspi, args, app):
    wait_nodes(pyatspi, app, [("radio button", lambda n: n == "1 min")], args.timeout, "the skip choices")
    picked = [n.own_name for n in at.read_tree(pyatspi, app) if n.role == "radio button" and "checked" in n.states]
    print("the reader hears these choices picked: " + ", ".join(picked))
    if "10 s" not in picked:
        raise Failed(f"the reader is not told that \"10 s\" is the skip back picked (checked: {picked})")


def launched(pyatspi, args, work, port, steps, until):
    """The program with its own data folder, started on the steps, once the line `until` is printed."""
    env = at.program_env(work, port, [f"KR_TEST_STEPS={steps}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}", "KR_TEST_HOLD_NOTICES=1",
                                      "KR_DATA_DIR=" + os.path.join(work, "data-" + str(time.monotonic_ns()))])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    return program, out, errors, app


def one_run(pyatspi, args, work, port, steps, until, roads):
    program, out, errors, app = launched(pyatspi, args, work, port, steps, until)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(until), args.timeout) is None:
            raise Failed(f"the steps never printed {until}")
        for road in roads:
            road(app, out)
        said = printed_errors(errors)
        if said:
            raise Failed("the program printed QML errors:\n  " + "\n  ".join(said))


def run(pyatspi, args, work, port, shots):
    one_run(pyatspi, args, work, port, "until:channels", r"^until: ",
            [lambda app, out: live_keys(pyatspi, args, app, out), lambda app, out: menu_row(pyatspi, args, app),
             lambda app, out: live_fullscreen(pyatspi, args, app, shots)])
    one_run(pyatspi, args, work, port,
            "refresh:0;until:imported;rail:films;category:3;poster:0,1;until:details:The Long Night",
            r"^until: .*The Long Night", [lambda app, out: film_player(pyatspi, args, app)])
    one_run(pyatspi, args, work, port, "until:channels;rail:settings;section:playback", r"^step: section:playback$",
            [lambda app, out: settings_choice(pyatspi, args, app)])


def main():
    args = at.input_arguments().parse_args()
    with at.input_session(args, "korvante-players-") as s:
        try:
            run(s.pyatspi, args, s.work, s.port, s.shots)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
