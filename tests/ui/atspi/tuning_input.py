#!/usr/bin/env python3
"""A channel that does not play, met as a person would: under a window manager, with real keys.

An M3U list of one's own on loopback has a channel that plays and one, with a programme on air, whose
stream answers 404. With the first one playing, "2" is typed: the windowed page then says that the channel
did not play (a screen reader finds the sentence), and said neither "Not playing" nor the first picture's
badge on the way there, and the video card no longer shows the first channel's picture.

The list, its guide and the clip are made and served here; pictures come from the X server (ffmpeg's
x11grab) and are probed at single points. `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 tuning_input.py --program korvante
"""
import functools
import http.server
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, xdo  # noqa: E402
from screens_input import Failed, ended_with_its_lines, frame_box, grab, names, pixel, wait_nodes  # noqa: E402

DID_NOT_PLAY = "This channel did not play: it may be off air, or the provider refused it"


def lines_until_failed(pyatspi, app, seconds):
    """Reads the page until it says that the channel did not play; returns what it read meanwhile that said
    "Not playing" or put a picture's badge beside "Tuning…"."""
    deadline = time.monotonic() + seconds
    wrong = []
    while time.monotonic() < deadline:
        said = list(names(pyatspi, app))
        if DID_NOT_PLAY in said:
            return wrong
        wrong += [n for n in said if ("Not playing" in n or re.search(r"· (SD|HD|FHD|4K) · Tuning", n))
                  and n not in wrong]
        time.sleep(0.1)
    raise Failed(f"waited {seconds:.0f} s for the windowed page saying that the channel did not play")


def make_provider(folder, port):
    """The clip, the list and its guide in `folder`, as the list's server at `port` gives them."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=5:d=120",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "5", "-f", "mpegts",
                    os.path.join(folder, "clip.ts")], check=True)
    base = f"http://127.0.0.1:{port}"
    with open(os.path.join(folder, "list.m3u"), "w") as f:
        f.write(f'#EXTM3U x-tvg-url="{base}/guide.xml"\n'
                f'#EXTINF:-1 tvg-id="alpha" group-title="News",Alpha News\n{base}/clip.ts\n'
                f'#EXTINF:-1 tvg-id="beta" group-title="Sport",Gone Sport\n{base}/gone.ts\n')
    start = time.strftime("%Y%m%d%H%M%S +0000", time.gmtime(time.time() - 3600))
    stop = time.strftime("%Y%m%d%H%M%S +0000", time.gmtime(time.time() + 3 * 3600))
    guide = '<?xml version="1.0"?><tv>'
    for key in ("alpha", "beta"):
        guide += (f'<channel id="{key}"><display-name>{key}</display-name></channel>'
                  f'<programme start="{start}" stop="{stop}" channel="{key}"><title>Show of {key}</title></programme>')
    with open(os.path.join(folder, "guide.xml"), "w") as f:
        f.write(guide + "</tv>")


def serve(folder, port):
    """The folder on loopback; a file it does not hold answers 404."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *_args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def card_points(frame):
    """Nine points inside the live view's video card of a window at `frame` (desktop coordinates)."""
    fx, fy, fw, _fh = frame
    panel = min(max((fw - 340) * 0.52, 440), 660)
    left, top, width = fx + fw - panel + 16, fy + 40 + 24 + 32 + 20, panel - 48
    height = width * 9 / 16
    return [(int(left + width * i / 4), int(top + height * j / 4)) for i in (1, 2, 3) for j in (1, 2, 3)]


def vivid(colour):
    """The clip's test pattern has pure colours; the card without a picture is near black."""
    return max(colour) - min(colour) > 120


def run(pyatspi, args, work, port, shots):
    env = at.program_env(work, port, [f"KR_TEST_ADD=m3u|http://127.0.0.1:{port}/list.m3u",
                                      "KR_TEST_STEPS=until:imported;import", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"],
                         unset=["KR_XTREAM", "KR_USER", "KR_PASS"])
    program, out, _errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(r"^import: "), args.timeout) is None:
            raise Failed("the list was not imported")
        (live,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Live TV")], args.timeout, "the rail")
        # The first channel plays by itself once the list is in; its programme's name takes the title.
        wait_nodes(pyatspi, app, [("label", lambda n: re.fullmatch(r"Alpha News · (SD|HD|FHD|4K)", n) is not None)],
                   args.timeout, "Alpha News playing")
        frame = frame_box(pyatspi, app)
        before = grab(os.path.join(shots, "before.png"))
        if not any(vivid(pixel(before, x, y)) for x, y in card_points(frame)):
            raise Failed("the video card shows no picture while Alpha News plays")
        print("Alpha News plays in the video card")

        # A key typed while the window manager still gives the focus to the new window goes nowhere: the
        # number is typed again then, as a person would.
        for attempt in range(3):
            click(live)
            time.sleep(1.0)
            xdo("key", "--clearmodifiers", "2")
            try:
                wait_nodes(pyatspi, app, [("heading", lambda n: n == "Show of beta")],
                           args.timeout if attempt == 2 else 15, "Gone Sport tuned after \"2\" was typed")
                break
            except Failed:
                if attempt == 2:
                    raise
        print("typed 2: Gone Sport is tuned")
        # Between "Tuning…" and the sentence, nothing says "Not playing", and no badge of Alpha News's picture
        # stands beside "Tuning…".
        wrong = lines_until_failed(pyatspi, app, args.timeout)
        if wrong:
            raise Failed("before it said that the channel did not play, the page read: " + " | ".join(wrong))
        after = grab(os.path.join(shots, "failed.png"))
        said = [n for n in names(pyatspi, app) if "Gone Sport" in n or "Show of beta" in n or DID_NOT_PLAY in n]
        print("the live page reads: " + " | ".join(said))
        shown = [(x, y, pixel(after, x, y)) for x, y in card_points(frame_box(pyatspi, app))]
        still = [p for p in shown if vivid(p[2])]
        if still:
            raise Failed(f"the video card still shows Alpha News's picture at {still}")
        print("the video card shows no picture: " + ", ".join(f"{c}" for _x, _y, c in shown[:3]))


def main():
    args = at.input_arguments(provider=False).parse_args()
    with at.input_session(args, "korvante-tuning-") as s:
        # The run serves its own list, guide and clip.
        media = os.path.join(s.work, "media")
        os.makedirs(media)
        make_provider(media, s.port)
        server = serve(media, s.port)
        try:
            run(s.pyatspi, args, s.work, s.port, s.shots)
        except Failed as e:
            sys.exit(str(e))
        finally:
            server.shutdown()
        return 0


if __name__ == "__main__":
    sys.exit(main())
