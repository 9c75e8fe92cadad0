#!/usr/bin/env python3
"""The next episode after an episode's end, met as a person would: under a window manager, with a real click.

On the demo series' page, season 1, the row of S1 E2 is clicked and the episode (nine seconds long) is skipped
to its end with the Right key; S1 E3 follows by itself. The run passes once S1 E3's position has moved on by a second and a
half: a next episode that stood still, paused, on its first picture would never get there.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 episode_input.py --program korvante \\
      --provider korvante-demo-provider
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, xdo  # noqa: E402
from screens_input import Failed, ended_with_its_lines, wait_nodes  # noqa: E402

# The steps open the series on its first season, then wait for what the click starts.
STEPS = ("refresh:0;until:imported;rail:series;poster:0,0;until:seasons;season:0;"
         "until:title:Low Tide;until:advanced:2;until:title:Fog Bank;until:advanced:1.5;state")


def home_env(work):
    """HOME and the XDG folders inside the run's own folder."""
    folders = {"XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "share", "XDG_CACHE_HOME": "cache",
               "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}
    for name in folders.values():
        os.makedirs(os.path.join(work, name), mode=0o700, exist_ok=True)
    return [f"HOME={work}"] + [f"{key}={os.path.join(work, name)}" for key, name in folders.items()]


def run(pyatspi, args, work, port):
    env = at.program_env(work, port, [f"KR_TEST_STEPS={STEPS}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900"] + home_env(work))
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(r"^step: season:0$"), args.timeout) is None:
            raise Failed("the series' first season was not shown")
        # A click while the window manager still gives the focus to the new window can go nowhere: the row
        # is clicked again then, as a person would.
        for attempt in range(3):
            (row,) = wait_nodes(pyatspi, app, [("label", lambda n: n == "Low Tide")], args.timeout, "the S1 E2 row")
            click(row)
            if out.wait_for(re.compile(r"^until: the title Low Tide playing"), 15) is not None:
                break
            if attempt == 2:
                raise Failed("S1 E2 did not start when its row was clicked")
        if out.wait_for(re.compile(r"^until: the player's position 2 s on"), args.timeout) is None:
            raise Failed("S1 E2 did not play on")
        print("clicked S1 E2: it plays")
        # Skipped forward past its end with the key, as a person in a hurry would.
        xdo("key", "--clearmodifiers", "Right")
        if out.wait_for(re.compile(r"^until: the title Fog Bank playing"), args.timeout) is None:
            raise Failed("S1 E3 did not follow S1 E2's end")
        print("S1 E2 ended: S1 E3 is loaded")
        moved = out.wait_for(re.compile(r"^until: the player's position 1\.5 s on"), args.timeout)
        given_up = errors.waits_given_up()
        if moved is None or given_up:
            raise Failed("S1 E3 stood still: its position did not move on by 1.5 s " + " | ".join(given_up))
        print("S1 E3 plays: " + moved)


def main():
    args = at.input_arguments(shots=False).parse_args()
    with at.input_session(args, "korvante-episode-") as s:
        try:
            run(s.pyatspi, args, s.work, s.port)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
