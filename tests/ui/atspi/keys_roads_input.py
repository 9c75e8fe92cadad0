#!/usr/bin/env python3
"""The program by keys alone, met as a person would: under a window manager, with real keys from xdotool.

- Sign in: the first field has the keys, Shift+Tab reaches the kind tabs and Tab comes back; the account is
  typed, field to field by Tab, and Return in the password field signs in.
- The TV guide after Ctrl+2: Down marks what the playing channel shows now and moves to the next channel,
  Right to its next programme (the details follow the mark), Return on a programme to come hands the keys
  to its actions ("Record" has them), Escape gives them back, Home goes back to now, and Return on a
  programme on now plays its channel; Escape leaves for Live TV.
- Search: Ctrl+F, "summer", Down marks the film found, Return opens it on the Films page, whose find box
  stays empty; Escape comes back to the results with the query and the mark kept.
- Search's guide row: a programme to come, clicked, opens on the TV guide page with Record and Remind me.
- "Guide for …" and "Record …", opened by the scripted steps, close with one Escape each, digits typed first.
- The rail by Tab: the button with the keys wears the accent ring (read off the X server's picture, against
  the accent fill of the page shown), the one it left does not, and Return opens its page.
Nothing the program prints may be a QML error.

Controls are found over AT-SPI; the only pointer use is the click on a search result the last road asks for.
Pictures of the marked guide cell and search result come from the X server; `--shots DIR` keeps them.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 keys_roads_input.py --program korvante \\
      --provider korvante-demo-provider
"""
import datetime
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, xdo  # noqa: E402
from keys_input import focused, printed_errors  # noqa: E402
from screens_input import Failed, ended_with_its_lines, grab, near, pixel, wait_nodes  # noqa: E402


def key(*names):
    for name in names:
        xdo("key", "--clearmodifiers", name)
        time.sleep(0.25)


def bring_forward(program):
    """The window gets the keys as a window manager gives them to a window brought to the front."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                             capture_output=True, text=True).stdout.split()
    if not windows:
        raise Failed("the program's window was not found")
    subprocess.run(["xdotool", "windowactivate", "--sync", windows[-1]], check=False)
    time.sleep(0.5)


def wait_gone(pyatspi, app, role, name, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(n.role == role and n.own_name == name and "showing" in n.states
                   for n in at.read_tree(pyatspi, app)):
            return
        time.sleep(0.3)
    raise Failed(f"waited {seconds:.0f} s for {what}")


def label_matching(pyatspi, app, pattern, seconds, what):
    wait_nodes(pyatspi, app, [("label", lambda n: re.fullmatch(pattern, n) is not None)], seconds, what)
    return [n.own_name for n in at.read_tree(pyatspi, app)
            if n.role == "label" and re.fullmatch(pattern, n.own_name) and "showing" in n.states]


def no_qml_errors(errors):
    said = printed_errors(errors)
    if said:
        raise Failed("the program printed QML errors:\n  " + "\n  ".join(said))


def launched(pyatspi, args, work, port, name, steps=None, unset=(), more=()):
    """The program on a data folder of its own for the road `name`, with its scripted steps and `more`
    NAME=VALUE items."""
    extra = ["KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900",
             "KR_DATA_DIR=" + os.path.join(work, name + "-data")] + ([f"KR_TEST_STEPS={steps}"] if steps else [])
    extra += list(more)
    env = at.program_env(work, port, extra, unset=unset)
    program, out, errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    if app is None:
        at.stop_all((program,))
        raise Failed("the program never showed up on the accessibility bus")
    return program, out, errors, app


def updated_and_forward(program, out, args):
    """Once the demo account is in the library, the window gets the keys."""
    if out.wait_for(re.compile(r"^until: the playlist update"), args.timeout) is None:
        raise Failed("the demo account was not updated")
    bring_forward(program)


def sign_in(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "sign-in",
                                         unset=("KR_XTREAM", "KR_USER", "KR_PASS"))
    with ended_with_its_lines(program, out):
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Sign in")], args.timeout, "the sign-in screen")
        bring_forward(program)
        focused(pyatspi, app, "text", "Server address", 30)
        key("shift+Tab")
        focused(pyatspi, app, "push button", "Stalker portal", 30)
        key("Tab")
        focused(pyatspi, app, "text", "Server address", 30)
        xdo("type", "--delay", "40", f"http://127.0.0.1:{port}")
        key("Tab")
        focused(pyatspi, app, "text", "Username", 30)
        xdo("type", "--delay", "40", "demo")
        key("Tab")
        xdo("type", "--delay", "40", "demo")
        key("Tab")
        focused(pyatspi, app, "push button", "Sign in", 30)
        key("Tab")
        focused(pyatspi, app, "push button", "Restore a backup…", 30)
        key("shift+Tab", "shift+Tab")
        focused(pyatspi, app, "password text", "Password", 30)
        print("sign in: the first field had the keys; Tab and Shift+Tab reached the tabs, fields and buttons")
        key("Return")
        wait_gone(pyatspi, app, "push button", "Sign in", args.timeout, "the sign-in screen to go after Return")
        print("sign in: Return in the password field signed in")
        no_qml_errors(errors)


SHOTS = []


def shot(name):
    if SHOTS:
        grab(os.path.join(SHOTS[0], name))


def guide_by_keys(pyatspi, args, work, port):
    # The steps print the channel playing once the keys have left the guide page for Live TV.
    program, out, errors, app = launched(pyatspi, args, work, port, "guide",
                                         "refresh:0;until:imported;channel:0;until:picture;"
                                         "until:page:guide;until:page:live;playing")
    with ended_with_its_lines(program, out):
        if out.wait_for(re.compile(r"^until: the video's picture"), args.timeout) is None:
            raise Failed("the first channel did not play")
        bring_forward(program)
        key("ctrl+2")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Channels")], args.timeout, "the TV guide page")
        key("Down")
        (first,) = label_matching(pyatspi, app, r".* · Demo News 24", 30, "the playing channel's programme marked")
        key("Down")
        (second,) = label_matching(pyatspi, app, r".* · World Report", 30, "Down: the next channel's programme")
        key("Right")
        deadline = time.monotonic() + 30
        later = second
        while later == second and time.monotonic() < deadline:
            (later,) = label_matching(pyatspi, app, r".* · World Report", 30, "Right: World Report's next programme")
        if later == second:
            raise Failed(f"Right did not move the mark ({second})")
        print(f"guide: Down, Down, Right: {first} → {second} → {later}")
        shot("guide-marked.png")
        key("Return")
        focused(pyatspi, app, "push button", "Record", 30)
        print("guide: Return on a programme to come gave its actions the keys (Record)")
        key("Escape", "Home")
        label_matching(pyatspi, app, r".* · World Report", 30, "Home: back to now")
        key("Return")
        key("Escape")
        if out.wait_for(re.compile(r"^playing: World Report "), args.timeout) is None:
            raise Failed("World Report did not play on Live TV after Return on its programme on now and Escape")
        print("guide: Home, Return played World Report; Escape left for Live TV")
        no_qml_errors(errors)


def card_start(time_line, now):
    """When a result card's time line ("Today 19:30 – 20:00", "Tue 29 Dec 00:00 – 00:30") says its programme
    starts, as local time; None for one on now."""
    m = re.fullmatch(r"(Today|\w{3} \d{1,2} \w{3}) (\d\d):(\d\d) – .*", time_line)
    if m is None:
        return None
    day = now.date()
    if m[1] != "Today":
        day = datetime.datetime.strptime(f"{m[1]} {now.year}", "%a %d %b %Y").date()
        if day < now.date() - datetime.timedelta(days=1):
            day = day.replace(year=now.year + 1)
    return datetime.datetime.combine(day, datetime.time(int(m[2]), int(m[3])))


def programme_to_come(nodes, title):
    """The first card of `title` that starts at least two minutes from now, read off its time line (the label
    above the title in the card). The results were made when the query was typed: a card listed as to come
    may have begun by the time it is clicked, and a click on a programme on now plays its channel."""
    labels = [n for n in nodes if n.role == "label" and "showing" in n.states and n.extents]
    now = datetime.datetime.now()
    found = []
    for card in sorted((n for n in labels if n.own_name == title), key=lambda n: n.extents[0]):
        x, y = card.extents[:2]
        above = [n for n in labels if abs(n.extents[0] - x) <= 2 and 0 < y - n.extents[1] <= 60]
        line = max(above, key=lambda n: n.extents[1]).own_name if above else ""
        start = card_start(line, now)
        found.append(line)
        if start is not None and start - now >= datetime.timedelta(minutes=2):
            return card, line
    raise Failed(f"no {title} found that starts two minutes from now or later ({now:%H:%M:%S}: {found})")


def search_by_keys(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "search", "refresh:0;until:imported")
    with ended_with_its_lines(program, out):
        updated_and_forward(program, out, args)
        key("ctrl+f")
        focused(pyatspi, app, "text", "Search", 30)
        xdo("type", "--delay", "60", "summer")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Summer Road (2018)")], args.timeout, "the film found")
        key("Down", "Return")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Find a film"), ("push button", lambda n: n == "My list")],
                   args.timeout, "Summer Road opened on the Films page by Return")
        finder = [n for n in at.read_tree(pyatspi, app, everything=True) if n.role == "text" and "showing" in n.states]
        if any("Summer" in n.text for n in finder):
            raise Failed("the Films page's find box holds the title: its list is filtered")
        print("search: Down, Return opened Summer Road; the Films page's find box is empty")
        key("Escape")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Summer Road (2018)")], args.timeout,
                   "the results again after Escape")
        shot("search-marked.png")
        fields = [n for n in at.read_tree(pyatspi, app, everything=True) if n.role == "text" and n.own_name == "Search"]
        if not fields or "summer" not in fields[0].text:
            raise Failed("the query was not kept")
        key("Return")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "My list")], args.timeout,
                   "Return at the kept place opening Summer Road again")
        print("search: Escape came back to the results with the query and the mark kept")

        key("Escape")
        wait_nodes(pyatspi, app, [("text", lambda n: n == "Search")], 30, "the search page")
        key("Escape", "Escape")
        focused(pyatspi, app, "text", "Search", 30)
        xdo("type", "--delay", "60", "evening")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("In the TV guide"))], args.timeout,
                   "programmes found")
        later, when = programme_to_come(at.read_tree(pyatspi, app, extents=True, coords=pyatspi.DESKTOP_COORDS),
                                        "Evening News")
        click(later.extents)
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Channels"), ("push button", lambda n: n == "Record"),
                                  ("push button", lambda n: n == "Remind me")], args.timeout,
                   "the later Evening News on the TV guide page with Record and Remind me")
        print(f"search: a later programme clicked ({when}) opened on the guide page with Record and Remind me")
        no_qml_errors(errors)


def dialogs_by_escape(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "dialogs",
                                         "until:channels;match:0;until:hidden:match_title;"
                                         "chact:0,custom;until:hidden:recording_title")
    with ended_with_its_lines(program, out):
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Guide for "))], args.timeout, "Guide for …")
        bring_forward(program)
        xdo("type", "--delay", "60", "12")
        key("Escape")
        wait_nodes(pyatspi, app, [("label", lambda n: n.startswith("Record "))], args.timeout,
                   "Guide for … closed by one Escape (the steps then open Record …)")
        key("1", "Escape")
        if out.wait_for(re.compile(r"^until: the item recording_title gone"), args.timeout) is None:
            raise Failed("Record … stayed after Escape")
        print("dialogs: Guide for … and Record … each closed with one Escape")
        no_qml_errors(errors)


def rail_by_tab(pyatspi, args, work, port):
    program, out, errors, app = launched(pyatspi, args, work, port, "rail", "refresh:0;until:imported")
    with ended_with_its_lines(program, out):
        updated_and_forward(program, out, args)
        boxes = {n.own_name: n.extents for n in at.read_tree(pyatspi, app, extents=True, coords=pyatspi.DESKTOP_COORDS)
                 if n.role == "push button" and n.own_name in ("Live TV", "TV guide")}
        if len(boxes) != 2:
            raise Failed(f"the rail's Live TV and TV guide buttons were not found ({sorted(boxes)})")
        live, guide = boxes["Live TV"], boxes["TV guide"]
        # The ring's top edge, 2 px above the circle; the accent is the fill of the page shown (Live TV).
        ring = (guide[0] + guide[2] // 2, guide[1] - 2)
        fill = (live[0] + 6, live[1] + live[3] // 2)
        where = SHOTS[0]
        key("Tab")
        focused(pyatspi, app, "push button", "Live TV", 30)
        before = grab(os.path.join(where, "rail-live-focused.png"))
        key("Tab")
        focused(pyatspi, app, "push button", "TV guide", 30)
        after = grab(os.path.join(where, "rail-guide-focused.png"))
        accent = pixel(after, *fill)
        if near(pixel(before, *ring), accent) or not near(pixel(after, *ring), accent):
            raise Failed(f"the TV guide button's ring at {ring}: {pixel(before, *ring)} before Tab reached it, "
                         f"{pixel(after, *ring)} after (the accent is {accent})")
        print(f"rail: Tab marked TV guide with the accent ring at {ring}")
        key("Return")
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Channels")], args.timeout, "the TV guide page by Return")
        print("rail: Return on TV guide opened its page")
        no_qml_errors(errors)


def main():
    args = at.input_arguments().parse_args()
    with at.input_session(args, "korvante-keys-roads-") as s:
        SHOTS.append(s.shots)
        try:
            for road in (sign_in, guide_by_keys, search_by_keys, dialogs_by_escape, rail_by_tab):
                road(s.pyatspi, args, s.work, s.port)
        except Failed as e:
            sys.exit(str(e))
        return 0


if __name__ == "__main__":
    sys.exit(main())
