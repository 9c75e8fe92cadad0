#!/usr/bin/env python3
"""The settings, films and recordings pages by keys alone, met as a person would: under a window manager,
with real keys from xdotool and no pointer.

- Settings, opened from the rail by Tab and Return: Tab goes into the page, to the section list, whose ring
  marks the section shown (read off the X server's picture), and a screen reader is told of the node with
  the keys, named Playlists; Down renames it Profiles (told too), Return shows Profiles, Up and Return
  Playlists again; Tab reaches the playlist's Options, Refresh and Remove and "Add a playlist", Shift+Tab
  comes back, and Return on Options opens its editor.
- Films, after Ctrl+3: Tab reaches the find box and the poster grid; Right marks the second poster (its
  ring on the picture, none on the first; a screen reader is told the node with the keys is now named its
  title), Return opens its details with the keys on Play, Tab goes on to "My list", Return puts it in My
  list, and Escape goes back to the grid with the ring on the same poster.
- Recordings, after R starts one on the channel playing and Ctrl+5: Tab reaches "Open the folder" and the
  row's Play and Stop; Return on Stop ends the recording and leaves the keys on its Delete, which Return
  arms and Return again carries out.
Nothing the program prints may be a QML error.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 pages_by_keys_input.py --program korvante \\
      --provider korvante-demo-provider
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from keys_input import focused  # noqa: E402
from keys_roads_input import bring_forward, key, launched, no_qml_errors, updated_and_forward  # noqa: E402
from screens_input import Failed, ended_with_its_lines, grab, near, pixel, wait_nodes  # noqa: E402

SHOTS = []


def shot(name):
    return grab(os.path.join(SHOTS[0], name))


def shot_showing(name, shows, seconds=10):
    """The picture once `shows` holds for it, or the last one taken: a loaded machine draws a change a frame
    or more after the keys made it, and what is wrong stays wrong for the whole wait."""
    deadline = time.monotonic() + seconds
    while True:
        picture = shot(name)
        if shows(picture) or time.monotonic() > deadline:
            return picture
        time.sleep(0.3)


def shown(pyatspi, app, role, name):
    return [n for n in at.read_tree(pyatspi, app, extents=True, coords=pyatspi.DESKTOP_COORDS)
            if n.role == role and n.own_name == name and "showing" in n.states and n.extents and n.extents[2] > 0]


def focused_button(pyatspi, app, seconds=30):
    """The name of the push button with the keys, once one has them."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        names = [n.own_name for n in at.read_tree(pyatspi, app) if n.role == "push button" and "focused" in n.states]
        if names:
            return names[0]
        time.sleep(0.3)
    raise Failed(f"waited {seconds:.0f} s for a button to have the keys")


def heard(pyatspi, action, name, seconds=30):
    """Runs `action` and waits until a screen reader is told of a node called `name`: it takes the keys or,
    holding them, is named anew. The events told on the way."""
    from gi.repository import GLib
    told = []

    def on_event(event):
        try:
            told.append((event.type, event.source.name))
        except Exception:  # noqa: BLE001 - a node gone before it is read
            pass

    kinds = ("object:property-change:accessible-name", "object:state-changed:focused", "focus:")
    pyatspi.Registry.registerEventListener(on_event, *kinds)
    try:
        action()
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < deadline and not any(n == name for _, n in told):
            if not context.iteration(False):
                time.sleep(0.05)
        if not any(n == name for _, n in told):
            raise Failed(f"a screen reader was never told of \"{name}\" (told {told[-6:]})")
        return told
    finally:
        pyatspi.Registry.deregisterEventListener(on_event, *kinds)


def tab_to(pyatspi, app, name, most=12):
    """Tab until the push button `name` has the keys; the names met on the way."""
    met = []
    for _ in range(most):
        key("Tab")
        met.append(focused_button(pyatspi, app))
        if met[-1] == name:
            return met
    raise Failed(f"Tab never reached \"{name}\" (met {met})")


def accent_of(pyatspi, app, picture, page):
    """The accent: the fill of the rail's button of the page shown."""
    (button,) = shown(pyatspi, app, "push button", page)[:1]
    return pixel(picture, button.extents[0] + 6, button.extents[1] + button.extents[3] // 2)


def settings_by_keys(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "settings", "refresh:0;until:imported")
    with ended_with_its_lines(program, out):
        updated_and_forward(program, out, args)
        tab_to(pyatspi, app, "Settings")
        key("Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Add a playlist")], args.timeout,
                   "the settings page by Return on the rail")
        # Tab from the window goes into the page: the section list, marked on Playlists.
        (entry,) = [n for n in shown(pyatspi, app, "label", "Playlists") if n.extents[0] < 400][:1]
        before = shot("settings-list-before.png")
        told = heard(pyatspi, lambda: key("Tab"), "Playlists")
        ring = (entry.extents[0] + 40, entry.extents[1] - 2)
        accent = accent_of(pyatspi, app, shot("settings-list-marked.png"), "Settings")
        after = shot_showing("settings-list-marked.png", lambda p: near(pixel(p, *ring), accent))
        if near(pixel(before, *ring), accent) or not near(pixel(after, *ring), accent):
            raise Failed(f"the Playlists entry's ring at {ring}: {pixel(before, *ring)} before Tab, "
                         f"{pixel(after, *ring)} after (the accent is {accent})")
        # A screen reader hears the mark: the node with the keys is named after the section marked.
        focused(pyatspi, app, "list", "Playlists", 30)
        print(f"settings: Tab went into the page, told a screen reader {told[-1]}; the ring marks Playlists "
              f"at {ring}")
        told = heard(pyatspi, lambda: key("Down"), "Profiles")
        focused(pyatspi, app, "list", "Profiles", 30)
        print(f"settings: Down told a screen reader {told[-1]}")
        key("Return")
        wait_nodes(pyatspi, app, [("check box", lambda n: n == "Ask who's watching at start")], args.timeout,
                   "Profiles shown by Down and Return")
        key("Up", "Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Refresh")], args.timeout,
                   "Playlists shown again by Up and Return")
        print("settings: Down, Return showed Profiles; Up, Return Playlists")
        met = tab_to(pyatspi, app, "Add a playlist")
        if met != ["Options", "Refresh", "Remove", "Add a playlist"]:
            raise Failed(f"Tab through the playlists met {met}")
        key("shift+Tab", "shift+Tab", "shift+Tab")
        focused(pyatspi, app, "push button", "Options", 30)
        shot("settings-options-focused.png")
        key("Return")
        wait_nodes(pyatspi, app, [("check box", lambda n: n == "Use this playlist")], args.timeout,
                   "the playlist's editor opened by Return on Options")
        print(f"settings: Tab met {met}; Shift+Tab back to Options, Return opened its editor")
        no_qml_errors(errors)


def films_by_keys(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "films", "refresh:0;until:imported")
    with ended_with_its_lines(program, out):
        updated_and_forward(program, out, args)
        key("ctrl+3")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Pick a film")], args.timeout, "the Films page")
        titles = sorted((n for n in at.read_tree(pyatspi, app, extents=True, coords=pyatspi.DESKTOP_COORDS)
                         if n.role == "label" and "showing" in n.states and n.extents and n.extents[2] == 150),
                        key=lambda n: (n.extents[1], n.extents[0]))
        if len(titles) < 2:
            raise Failed(f"fewer than two posters found ({[n.own_name for n in titles]})")
        first, second = titles[0], titles[1]
        # The categories, then the find box.
        key("Tab", "Tab")
        focused(pyatspi, app, "text", "", 30)
        key("Tab")
        told = heard(pyatspi, lambda: key("Right"), second.own_name)
        print(f"films: Right told a screen reader {told[-1]}")
        # The ring's top edge, 1 px above the tile: its caption is 243 px below the tile's top, and a marked
        # poster rises to 2 px below that.
        ring_of = lambda n: (n.extents[0] + 75, n.extents[1] - 243 - 1)  # noqa: E731
        accent = accent_of(pyatspi, app, shot("films-grid-marked.png"), "Films")
        picture = shot_showing("films-grid-marked.png", lambda p: near(pixel(p, *ring_of(second)), accent))
        if near(pixel(picture, *ring_of(first)), accent) or not near(pixel(picture, *ring_of(second)), accent):
            raise Failed(f"Right did not move the ring to {second.own_name}: {pixel(picture, *ring_of(first))} "
                         f"over the first, {pixel(picture, *ring_of(second))} over the second (accent {accent})")
        focused(pyatspi, app, "list", second.own_name, 30)
        print(f"films: Tab reached the find box and the grid; Right marked {second.own_name}, read as the "
              "focused node's name")
        key("Return")
        play = focused_button(pyatspi, app)
        if not (play == "Play" or play.startswith("Resume")):
            raise Failed(f"Return on the poster gave the keys to \"{play}\", not to Play")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith(second.own_name))], args.timeout,
                   f"the details of {second.own_name}")
        key("Tab")
        focused(pyatspi, app, "push button", "My list", 30)
        key("Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "In My list")], args.timeout,
                   "My list pressed by Return")
        print(f"films: Return opened {second.own_name} with the keys on {play}; Tab, Return put it in My list")
        key("Escape")
        picture = shot_showing("films-back-to-grid.png", lambda p: near(pixel(p, *ring_of(second)), accent))
        if not near(pixel(picture, *ring_of(second)), accent):
            raise Failed(f"after Escape the ring is not on {second.own_name}: {pixel(picture, *ring_of(second))}")
        print("films: Escape went back to the grid, the ring on the same poster")
        no_qml_errors(errors)


def recordings_by_keys(pyatspi, args, work, port):
    # "Recording …: press R again to stop" lasts seconds; a loaded machine reads the tree slower than that,
    # and R cannot be pressed again to bring it back.
    program, out, errors, app = launched(pyatspi, args, work, port, "recordings",
                                         "refresh:0;until:imported;channel:0;until:picture",
                                         more=["KR_TEST_HOLD_NOTICES=1"])
    with ended_with_its_lines(program, out):
        if out.wait_for(re.compile(r"^until: the video's picture"), args.timeout) is None:
            raise Failed("the first channel did not play")
        bring_forward(program)
        key("r")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Recording ") and "press R again" in n)],
                   args.timeout, "the recording started by R")
        key("ctrl+5")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Stop")], args.timeout,
                   "the Recordings page with the running recording")
        met = tab_to(pyatspi, app, "Stop")
        if met[0] != "Open the folder":
            raise Failed(f"Tab on the Recordings page began with \"{met[0]}\"")
        shot("recordings-stop-focused.png")
        key("Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Delete")], args.timeout,
                   "the recording stopped by Return on Stop")
        # The keys stay in the row: Stop went, Delete took its place.
        try:
            focused(pyatspi, app, "push button", "Delete", 30)
        except Failed:
            raise Failed(f"after Stop went the keys are on \"{focused_button(pyatspi, app, 5)}\", not on Delete")
        key("Return")
        focused(pyatspi, app, "push button", "Confirm delete", 30)
        shot("recordings-confirm-delete.png")
        key("Return")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Nothing recorded"))], args.timeout,
                   "the recording deleted by Return on Confirm delete")
        print(f"recordings: Tab met {met}; Return on Stop ended it and left the keys on Delete; "
              "Return twice deleted it")
        no_qml_errors(errors)


def main():
    args = at.input_arguments().parse_args()
    with at.input_session(args, "korvante-pages-keys-") as s:
        SHOTS.append(s.shots)
        try:
            for road in (settings_by_keys, films_by_keys, recordings_by_keys):
                road(s.pyatspi, args, s.work, s.port)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
