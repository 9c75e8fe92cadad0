#!/usr/bin/env python3
"""The live keys after a menu, met as a person would: under a window manager, with real pointer and keys.

On the demo account's Live TV, World Report's row is right-clicked and "Add to favourites" chosen from its
menu (the choice rebuilds the list under the row); then "4" is typed and Weather Now must tune. Nothing the
program prints may be a QML error.

Controls are found over AT-SPI and clicked at their centres with xdotool.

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
from file_dialog_input import click, xdo  # noqa: E402
from screens_input import Failed, ended_with_its_lines, wait_nodes  # noqa: E402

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


def printed_errors(errors):
    return [line for line in errors.last(1000) if QML_ERROR.search(line)]


def row_menu_then_number(pyatspi, args, work, port):
    env = at.program_env(work, port, ["KR_TEST_STEPS=until:channels", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"])
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
        click(live)
        time.sleep(1.0)
        type_until(pyatspi, app, "2", playing("2", "World Report"), args.timeout, "World Report playing after \"2\"")
        print("typed 2: World Report plays")

        (row,) = wait_nodes(pyatspi, app, [("label", lambda n: n == "World Report")], args.timeout,
                            "World Report's row")
        right_click(row)
        (entry,) = wait_nodes(pyatspi, app, [("menu item", lambda n: n == "Add to favourites")], 30,
                              "the row's menu with \"Add to favourites\"")
        click(entry)
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Added to favourites")], args.timeout,
                   "the notice that World Report is a favourite")
        print("chose \"Add to favourites\" from World Report's menu")

        # No click anywhere after the menu: the keys must already be the window's.
        xdo("key", "--clearmodifiers", "4")
        wait_nodes(pyatspi, app, playing("4", "Weather Now"), args.timeout, "Weather Now tuned after \"4\" was typed")
        print("typed 4 after the menu: Weather Now plays")
        said = printed_errors(errors)
        if said:
            raise Failed("the program printed QML errors:\n  " + "\n  ".join(said))


def main():
    args = at.input_arguments().parse_args()
    with at.input_session(args, "korvante-keys-") as s:
        try:
            row_menu_then_number(s.pyatspi, args, s.work, s.port)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
