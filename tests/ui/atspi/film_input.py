#!/usr/bin/env python3
"""Films that do not start and the ad before a film, met as a person would: under a window manager, with
real clicks and keys.

An M3U list of one's own on loopback has a film that plays and one whose link answers 404, and an ad feed
with a pre-roll whose call to action is "Book a berth". Play on the first film: the full-screen ad names
its keys and its button says "Book a berth"; a screen reader meets the ad, not the player's Pause button
beneath it; Escape leaves the ad and the film at once, back on the Films page. Play on the second film:
the player says it is loading, and then the page says that the film did not play, within the time a
channel gets.

The list, the clip, the feed and its picture are made and served here; pictures come from the X server
(ffmpeg's x11grab). `--shots DIR` keeps the pictures.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" python3 film_input.py --program korvante
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, xdo  # noqa: E402
from screens_input import Failed, ended_with_its_lines, grab, names, wait_nodes  # noqa: E402
from tuning_input import serve  # noqa: E402

DID_NOT_PLAY = "This film did not play: the provider may have removed it, or refused it."
KEYS = "Return or Space skips · Esc leaves"


def make_provider(folder, port):
    """The clip, the list of two films, the ad feed and its picture in `folder`, served at `port`."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=5:d=120",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "5", "-f", "mpegts",
                    os.path.join(folder, "clip.ts")], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=navy:s=640x360:d=1",
                    "-frames:v", "1", os.path.join(folder, "ad.png")], check=True)
    base = f"http://127.0.0.1:{port}"
    os.makedirs(os.path.join(folder, "movie"))
    os.link(os.path.join(folder, "clip.ts"), os.path.join(folder, "movie", "harbour.ts"))
    with open(os.path.join(folder, "list.m3u"), "w") as f:
        f.write('#EXTM3U\n'
                f'#EXTINF:-1 group-title="Films",Harbour Lights\n{base}/movie/harbour.ts\n'
                f'#EXTINF:-1 group-title="Films",Gone Voyage\n{base}/movie/gone.ts\n')
    ad = {"id": "a", "placements": ["preroll"], "platforms": ["desktop"], "stores": ["web"],
          "advertiser": "Harbour Cruises", "headline": "Sail the bay at dawn", "body": "Two hours on the water",
          "cta": "Book a berth", "image": f"{base}/ad.png", "linkUrl": "https://www.example.org/a/", "seconds": 15}
    with open(os.path.join(folder, "feed.json"), "w") as f:
        json.dump({"graceHours": 0, "ads": [ad]}, f)


def open_film(pyatspi, app, args, name):
    """The film's poster clicked on the Films page, then its Play button."""
    (films,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Films")], args.timeout, "the Films button")
    click(films)
    (poster,) = wait_nodes(pyatspi, app, [("label", lambda n: n.startswith(name))], args.timeout,
                           f"the poster of {name}")
    # The picture above the title is what takes the click.
    click((poster[0], poster[1] - 120, poster[2], 40))
    (play,) = wait_nodes(pyatspi, app, [("push button", lambda n: n == "Play")], args.timeout,
                         f"{name}'s Play button")
    click(play)


def run(pyatspi, args, work, port, shots):
    env = at.program_env(work, port, [f"KR_TEST_ADD=m3u|http://127.0.0.1:{port}/list.m3u",
                                      f"KR_ADS_FEED_URL=http://127.0.0.1:{port}/feed.json", "KR_ADS_TEST=1",
                                      "KR_TEST_STEPS=until:imported;import", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", f"HOME={work}"],
                         unset=["KR_XTREAM", "KR_USER", "KR_PASS"])
    program, out, _errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    with ended_with_its_lines(program, out):
        if app is None:
            raise Failed("the program never showed up on the accessibility bus")
        if out.wait_for(re.compile(r"^import: "), args.timeout) is None:
            raise Failed("the list was not imported")

        open_film(pyatspi, app, args, "Harbour Lights")
        wait_nodes(pyatspi, app, [("label", lambda n: n == KEYS), ("push button", lambda n: n == "Book a berth"),
                                  ("image", lambda n: n == "Ad: Sail the bay at dawn")],
                   args.timeout, "the full-screen ad with its keys and its call to action")
        grab(os.path.join(shots, "ad.png"))
        said = names(pyatspi, app)
        beneath = [n for n in ("Pause", "Play", "Forward", "Sound, subtitles, picture and speed") if n in said]
        print("the ad reads: " + " | ".join(n for n in said if n in (KEYS, "Book a berth", "Skip")
                                            or n.startswith("Ad")))
        if beneath:
            raise Failed("a screen reader meets the player beneath the ad: " + ", ".join(beneath))
        xdo("key", "--clearmodifiers", "Escape")
        wait_nodes(pyatspi, app, [("push button", lambda n: n == "Play"), ("push button", lambda n: n == "Films")],
                   args.timeout, "the Films page after Escape")
        if KEYS in names(pyatspi, app):
            raise Failed("the ad is still up after Escape")
        print("Escape left the ad and the film: the Films page with Harbour Lights' Play")

        open_film(pyatspi, app, args, "Gone Voyage")
        started = time.monotonic()
        wait_nodes(pyatspi, app, [("label", lambda n: n == "Loading"), ("label", lambda n: n == "Gone Voyage")],
                   30, "the player saying the film loads")
        print("the player says: Loading · Gone Voyage")
        wait_nodes(pyatspi, app, [("label", lambda n: n == DID_NOT_PLAY)], 40, "the sentence that the film did not play")
        took = time.monotonic() - started
        grab(os.path.join(shots, "film-failed.png"))
        print(f"after {took:.1f} s the page says: {DID_NOT_PLAY}")


def main():
    args = at.input_arguments(provider=False).parse_args()
    with at.input_session(args, "korvante-film-") as s:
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
