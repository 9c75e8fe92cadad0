#!/usr/bin/env python3
"""The live keys after a menu, met as a person would: under a window manager, with real pointer and keys.

- On the demo account's Live TV, World Report's row is right-clicked and "Add to favourites" chosen from its
  menu (the choice rebuilds the list under the row); then "4" is typed and Weather Now must tune.
- The menu row's View menu is opened and closed with Escape; then "2" is typed and World Report must tune.
- Multiview from a row's menu: a tile's "Add a channel" clicked, "sport" typed at once, Down and Return:
  the tile takes Sport One, and its title tells a screen reader that it is heard.
- "Who's watching?" with two profiles: Right and Return, with no pointer, choose the second.
Nothing the program prints may be a QML error.

Controls are found over AT-SPI and clicked at their centres with xdotool; pictures come from the X server
(ffmpeg's x11grab) and are probed at single points. `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 keys_input.py --program korvante \
      --provider korvante-demo-provider
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, nodes_with_places, xdo  # noqa: E402
from screens_input import Failed, ended_with_its_lines, grab, names, pixel, wait_nodes  # noqa: E402

QML_ERROR = re.compile(r"qrc:/|ReferenceError|TypeError")


def playing(number, name):
    """The player column's heading names the channel (no guide is loaded) over its number, group and the
    picture's quality badge, which only a picture has."""
    return [("heading", lambda n: n == name),
            ("label", lambda n: re.fullmatch(number + r" · .+ · (SD|HD|FHD|4K)", n) is not None)]


def right_click(box):
    x, y, w, h = box
    xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    time.sleep(0.2)
    xdo("mousedown", "3")
    time.sleep(0.15)
    xdo("mouseup", "3")


def type_until(pyatspi, app, keys, wanted, seconds, what):
    """Types `keys`; a key typed while the window manager still hands the focus to the window goes nowhere,
    so it is typed again, as a person would, until `wanted` shows."""
    for attempt in range(3):
        xdo("key", "--clearmodifiers", keys)
        try:
            return wait_nodes(pyatspi, app, wanted, seconds if attempt == 2 else 15, what)
        except Failed:
            if attempt == 2:
                raise


def wait_gone(pyatspi, app, role, name, seconds, what):
    """Waits until no shown node has that role and name: a key typed while a closing menu still has the keys
    is the menu's, on a loaded machine as for a person who types before it has gone."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(r == role and n == name and b and b[2] > 0 and b[3] > 0
                   for r, n, _t, b in nodes_with_places(pyatspi, app)):
            return
        time.sleep(0.3)
    raise Failed(f"waited {seconds:.0f} s for {what} to close")


def choose_from_row_menu(pyatspi, app, channel, title, seconds):
    """Right-clicks the channel's row and clicks the entry of its menu, once the menu has gone; returns the
    row's box. A press while the list is still rebuilding under the pointer opens nothing, so the row is
    right-clicked again, as a person would."""
    for attempt in range(3):
        (row,) = wait_nodes(pyatspi, app, [("label", lambda n: n == channel)], seconds, f"{channel}'s row")
        right_click(row)
        try:
            (entry,) = wait_nodes(pyatspi, app, [("menu item", lambda n: n == title)], 60 if attempt == 2 else 15,
                                  f"the row's menu with \"{title}\"")
            break
        except Failed:
            if attempt == 2:
                raise
    click(entry)
    wait_gone(pyatspi, app, "menu item", title, 30, f"the row's menu with \"{title}\"")
    return row


def printed_errors(errors):
    return [line for line in errors.last(1000) if QML_ERROR.search(line)]


def row_menu_then_number(pyatspi, args, work, port, shots):
    env = at.program_env(work, port, ["KR_TEST_STEPS=until:channels", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}",
                                      # A notice lasts seconds; a loaded machine reads the tree slower than that.
                                      "KR_TEST_HOLD_NOTICES=1"])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
        click(live)
        time.sleep(1.0)
        type_until(pyatspi, app, "2", playing("2", "World Report"), args.timeout, "World Report playing after \"2\"")
        print("typed 2: World Report plays")

        row = choose_from_row_menu(pyatspi, app, "World Report", "Add to favourites", args.timeout)
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Added to favourites")], args.timeout,
                   "the notice that World Report is a favourite")
        print("chose \"Add to favourites\" from World Report's menu")

        # No click anywhere after the menu: the keys must already be the window's.
        xdo("key", "--clearmodifiers", "4")
        wait_nodes(pyatspi, app, playing("4", "Weather Now"), args.timeout, "Weather Now tuned after \"4\" was typed")
        print("typed 4 after the menu: Weather Now plays")

        (view,) = wait_nodes(pyatspi, app, [("menu bar", lambda n: n == "View")], 30, "the menu row's View")
        click(view)
        wait_nodes(pyatspi, app, [("menu item", lambda n: n == "TV guide")], 30, "the View menu open")
        xdo("key", "--clearmodifiers", "Escape")
        wait_gone(pyatspi, app, "menu item", "TV guide", 30, "the View menu")
        # The pointer goes back to the page, with no click, as a person's does.
        xdo("mousemove", "--sync", str(row[0] + row[2] // 2), str(row[1] + 200))
        # The title is lit (white at 12 % over the near-black row) only while its menu is open or the pointer
        # is on it. A loaded machine may draw the pointer's leaving a frame or two later: a title that stays
        # lit stays so for the whole wait.
        deadline = time.monotonic() + 10
        while True:
            lit = pixel(grab(os.path.join(shots, "view-closed.png")), view[0] + 3, view[1] + view[3] // 2)
            if max(lit) <= 26 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        print(f"View after Escape, the pointer gone: {lit}")
        if max(lit) > 26:
            raise Failed(f"View stays lit after its menu was closed with Escape ({lit})")
        xdo("key", "--clearmodifiers", "2")
        wait_nodes(pyatspi, app, playing("2", "World Report"), args.timeout,
                   "World Report tuned after View was closed with Escape and \"2\" typed")
        print("View closed with Escape, typed 2: World Report plays")

        choose_from_row_menu(pyatspi, app, "Demo News 24", "Watch in Multiview", args.timeout)
        (add,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Add a channel")], args.timeout,
                            "multiview's empty tiles")
        click(add)
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Channel for tile "))], 30, "the channel picker")
        xdo("type", "--delay", "60", "sport")
        wait_nodes(pyatspi, app, [("list item", lambda n: n == "Sport One"), ("label", lambda n: n == "2 found")],
                   args.timeout, "the picker's results for \"sport\", typed with no click in its field")
        xdo("key", "--clearmodifiers", "Down")
        xdo("key", "--clearmodifiers", "Return")
        (title,) = wait_nodes(pyatspi, app, [("label", lambda n: re.fullmatch(r"\d  Sport One( · heard)?", n)
                                              is not None)], args.timeout, "a tile with Sport One after Down, Return")
        heard = [n for n in names(pyatspi, app) if n.endswith(" · heard")]
        print("typed sport, Down, Return: a tile plays Sport One; heard: " + ", ".join(heard))
        if heard != [n for n in heard if "Sport One" in n] or not heard:
            raise Failed(f"the reader is not told that Sport One's tile is heard (heard: {heard})")
        said = printed_errors(errors)
        if said:
            raise Failed("the program printed QML errors:\n  " + "\n  ".join(said))


def focused(pyatspi, app, role, name, seconds):
    """Waits until the node of that role and name has the keys."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(n.role == role and n.own_name == name and "focused" in n.states for n in at.read_tree(pyatspi, app)):
            return
        time.sleep(0.3)
    raise Failed(f"waited {seconds:.0f} s for {role} \"{name}\" to have the keys")


def picker_by_keys(pyatspi, args, work, port):
    env = at.program_env(work, port, ["KR_TEST_STEPS=until:channels;edit:-1;name:Sam;invoke:profile-save;"
                                      "invoke:open-picker", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}",
                                      "KR_DATA_DIR=" + os.path.join(work, "picker-data")])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        (heading,) = wait_nodes(pyatspi, app, [("label", lambda n: n == "Who's watching?"),
                                               ("push button", lambda n: n == "Sam")], args.timeout,
                                "the picker with Sam's tile read as a button")[:1]
        # A click on the heading only brings the window forward: the keys are the picker's from the start.
        click(heading)
        focused(pyatspi, app, "push button", "Main", 30)
        xdo("key", "--clearmodifiers", "Right")
        focused(pyatspi, app, "push button", "Sam", 30)
        xdo("key", "--clearmodifiers", "Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Profile: Sam")], args.timeout,
                   "Sam's profile chosen with Right and Return")
        print("Who's watching?: Right, Return: Sam is watching")
        said = printed_errors(errors)
        if said:
            raise Failed("the program printed QML errors:\n  " + "\n  ".join(said))


def main():
    args = at.input_arguments().parse_args()
    with at.input_session(args, "korvante-keys-") as s:
        try:
            row_menu_then_number(s.pyatspi, args, s.work, s.port, s.shots)
            picker_by_keys(s.pyatspi, args, s.work, s.port)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
