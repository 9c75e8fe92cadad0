#!/usr/bin/env python3
"""Playlist files, the open dialog's sentence, the sign-in kinds and quitting while a recording runs, used as a
person would: under a window manager, with real pointer and key events found over AT-SPI.

0. Settings: a guide link typed for the Xtream account that answers 404 is named on its row at the next
   Refresh, and an M3U link with a password added there reads its channels without asking for the link again.
1. The first-run form: a link refused on the M3U tab keeps its sentence and its text on that tab only.
2. "A file on this computer": the drawn open dialog takes a missing path and says so inside itself, staying
   open with it; the path of a real playlist file then signs in with it.
3. Closing the window while a recording runs asks first; "Keep recording" keeps the window, "Quit" quits, and
   the next start records on in the same row and file.

Run inside a private D-Bus session under Xvfb (the ctest entry does both):
  dbus-run-session -- xvfb-run -a python3 playlist_files_input.py --program korvante --provider korvante-demo-provider
"""
import http.server
import os
import sqlite3
import threading
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree as at  # noqa: E402
from file_dialog_input import click, named, nodes_with_places, type_file_name, wait_for_nodes, xdo  # noqa: E402

PLAYLIST = ("#EXTM3U\n"
            "#EXTINF:-1 group-title=\"News\",File One\nhttp://127.0.0.1:9/one.ts\n"
            "#EXTINF:-1 group-title=\"News\",File Two\nhttp://127.0.0.1:9/two.ts\n")


def dump(pyatspi, app):
    for role, name, text, box in nodes_with_places(pyatspi, app):
        print(f'{role} "{name}" {text!r} {box}')


def start(pyatspi, args, env):
    """The program started with `env` and found on the accessibility bus."""
    program, _out, _errors, app = at.launch(pyatspi, args.program, env, args.timeout)
    if app is None:
        at.stop_all((program,))
        sys.exit("the program never showed up on the accessibility bus")
    return program, app


def need(pyatspi, app, wanted, seconds, what):
    boxes = wait_for_nodes(pyatspi, app, wanted, seconds)
    if boxes is None:
        dump(pyatspi, app)
        sys.exit(f"waited {seconds:.0f} s for {what}")
    return boxes


def gone(pyatspi, app, role, test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(r == role and test(n, t) for r, n, t, _ in nodes_with_places(pyatspi, app)):
            return True
        time.sleep(0.5)
    return False


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class Lists(http.server.BaseHTTPRequestHandler):
    """A plain M3U list at /list.m3u (whatever its query), nothing anywhere else."""

    def do_GET(self):  # noqa: N802
        found = self.path.split("?")[0] == "/list.m3u"
        body = PLAYLIST.encode() if found else b"not here"
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", "audio/x-mpegurl" if found else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *_args):
        pass


def settings_leg(pyatspi, args, work, port):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Lists)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    lists = f"http://127.0.0.1:{server.server_address[1]}"
    env = at.program_env(work, port, [f"KR_DATA_DIR={os.path.join(work, 'settings-data')}",
                                      "KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900",
                                      "KR_TEST_STEPS=until:channels;rail:settings;section:playlists"])
    program, app = start(pyatspi, args, env)
    try:
        (options,) = need(pyatspi, app, [("push button", named("Options"))], args.timeout, "the account's Options")
        click(options)
        (guide,) = need(pyatspi, app, [("text", named("TV guide link (XMLTV)"))], args.timeout, "the guide link field")
        type_file_name_in(pyatspi, app, guide, lists + "/guide.xml", "TV guide link (XMLTV)", args.timeout)
        saves = [b for r, n, _t, b in nodes_with_places(pyatspi, app) if r == "push button" and n == "Save" and b]
        click(min(saves, key=lambda b: abs(b[1] - guide[1])))
        (refresh,) = need(pyatspi, app, [("push button", named("Refresh"))], args.timeout, "the row's Refresh")
        click(refresh)
        said = "The TV guide link did not load: the provider gives none at this address (error 404)."
        need(pyatspi, app, [("label", named(said))], args.timeout, "the typed guide link's failure on the row")
        print(f"the Xtream row says \"{said}\" after Refresh")

        (add,) = need(pyatspi, app, [("push button", named("Add a playlist"))], args.timeout, "Add a playlist")
        click(add)
        (tab,) = need(pyatspi, app, [("push button", named("M3U link"))], args.timeout, "the M3U tab")
        click(tab)
        (link,) = need(pyatspi, app, [("text", named("Playlist link (M3U)"))], args.timeout, "the link field")
        # A screen reader gets the link with its password masked.
        type_file_name_in(pyatspi, app, link, lists + "/list.m3u?username=u&password=p", "Playlist link (M3U)",
                          args.timeout,
                          shown=lambda t: t.startswith(lists + "/list.m3u?") and t.endswith("password=***"))
        (submit,) = need(pyatspi, app, [("push button", named("Add playlist"))], args.timeout, "Add playlist")
        click(submit)
        need(pyatspi, app, [("label", lambda n, _t: n.startswith("Ready: 2 channels"))], args.timeout,
             "the link's update to end")
        time.sleep(3)
        asks = [n for r, n, _t, _b in nodes_with_places(pyatspi, app) if n == "Type the playlist link in Options"]
        if asks:
            sys.exit("the row of a link whose password the keyring holds asks for the link")
        print("the M3U link with a password read its channels, and its row asks for nothing")
    finally:
        at.stop_all((program,))
        server.shutdown()


def sign_in_leg(pyatspi, args, work, port):
    env = at.program_env(work, port, ["KR_SNAPSHOT=/nonexistent/korvante.png", "KR_SNAPSHOT_AFTER=900"],
                         ("KR_XTREAM", "KR_USER", "KR_PASS"))
    program, app = start(pyatspi, args, env)
    try:
        (m3u_tab,) = need(pyatspi, app, [("push button", named("M3U link"))], args.timeout, "the M3U link tab")
        click(m3u_tab)
        (link,) = need(pyatspi, app, [("text", named("Playlist link (M3U)"))], args.timeout, "the link field")
        type_file_name_in(pyatspi, app, link, "tv.example/list.m3u", "Playlist link (M3U)", args.timeout)
        (sign_in,) = need(pyatspi, app, [("push button", named("Sign in"))], args.timeout, "Sign in")
        click(sign_in)
        refusal = "The playlist link starts with http:// or https://."
        need(pyatspi, app, [("label", named(refusal))], args.timeout, "the refusal under the M3U link")
        (xtream_tab,) = need(pyatspi, app, [("push button", named("Xtream Codes"))], args.timeout, "the Xtream tab")
        click(xtream_tab)
        if not gone(pyatspi, app, "label", named(refusal), args.timeout):
            sys.exit("the M3U link's sentence stayed under the Xtream fields")
        click(m3u_tab)
        need(pyatspi, app, [("label", named(refusal)),
                            ("text", lambda n, t: n == "Playlist link (M3U)" and t == "tv.example/list.m3u")],
             args.timeout, "the M3U tab with its own text and sentence again")
        print("a refused link keeps its text and its sentence on the M3U tab alone")

        # The open dialog: a missing path is said inside it, and it stays open with what was typed.
        (file_button,) = need(pyatspi, app, [("push button", named("A file on this computer…"))], args.timeout,
                              "\"A file on this computer…\"")
        click(file_button)
        dialog, field = need(pyatspi, app, [("dialog", named("Open a playlist file")), ("text", named("File name"))],
                             args.timeout, "the open dialog")
        missing = os.path.join(work, "nothere.m3u")
        type_file_name(pyatspi, app, field, missing, args.timeout)
        xdo("key", "Return")
        sentence = f"There is no file \u201c{missing}\u201d."
        dialog, said, field = need(pyatspi, app, [("dialog", named("Open a playlist file")), ("label", named(sentence)),
                                              ("text", lambda n, t: n == "File name" and t == missing)],
                               args.timeout, "the missing file named inside the open dialog")
        if not inside(said, dialog):
            sys.exit(f"the sentence {said} is drawn outside the dialog {dialog}")
        print(f"the open dialog says \"{sentence}\" inside itself and keeps the path typed")

        # A real playlist file: typed over the missing one (the field moved up for the sentence), Return signs
        # in with it.
        playlist = os.path.join(work, "My channels.m3u")
        with open(playlist, "w", encoding="utf-8") as f:
            f.write(PLAYLIST)
        type_file_name(pyatspi, app, field, playlist, args.timeout)
        xdo("key", "Return")
        need(pyatspi, app, [("label", named("File One")), ("label", named("File Two"))],
             args.timeout, "the live list with the file's two channels")
        print("the playlist file chosen in the open dialog signed in: its channels are listed")
    finally:
        at.stop_all((program,))
    with sqlite3.connect(os.path.join(work, "data", "library.db")) as db:
        (url,) = db.execute("SELECT url FROM playlists").fetchone()
    if url != "file://" + playlist.replace(" ", "%20"):
        sys.exit(f"the playlist keeps {url!r}")


def type_file_name_in(pyatspi, app, field, text, name, seconds, shown=None):
    """Types `text` over the field named `name` and waits until it reads it (`shown` tells, where a screen
    reader gets it masked)."""
    shown = shown or (lambda t: t == text)
    click(field)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "30", text)
    if wait_for_nodes(pyatspi, app, [("text", lambda n, t: n == name and shown(t))], seconds) is None:
        sys.exit(f"the field \"{name}\" did not read \"{text}\"")


def quit_leg(pyatspi, args, work, port):
    data = os.path.join(work, "rec-data")
    env = at.program_env(work, port, [f"KR_DATA_DIR={data}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", "KR_TEST_STEPS=until:picture;invoke:record"])
    program, app = start(pyatspi, args, env)
    try:
        deadline = time.monotonic() + args.timeout
        while time.monotonic() < deadline:
            with sqlite3.connect(os.path.join(data, "library.db")) as db:
                if db.execute("SELECT COUNT(*) FROM recordings WHERE state = 'RECORDING'").fetchone()[0]:
                    break
            time.sleep(0.5)
        else:
            sys.exit("no recording ran")
        time.sleep(3)  # a few segments into the file
        # The window has the keys, as openbox gives them to the window a click last went to.
        xdo("search", "--onlyvisible", "--name", "^KORVANTE$", "windowactivate")
        time.sleep(0.5)
        xdo("key", "alt+F4")
        keep, quit_button = need(pyatspi, app, [("push button", named("Keep recording")),
                                               ("push button", named("Quit"))], args.timeout,
                                 "the question before quitting while recording")
        click(keep)
        if not gone(pyatspi, app, "push button", named("Keep recording"), args.timeout):
            sys.exit("\"Keep recording\" left the question up")
        if program.poll() is not None:
            sys.exit("the program quit although \"Keep recording\" was chosen")
        print("Alt+F4 while recording asked first; \"Keep recording\" kept the window")
        xdo("key", "alt+F4")
        (quit_button,) = need(pyatspi, app, [("push button", named("Quit"))], args.timeout, "the question again")
        click(quit_button)
        try:
            program.wait(timeout=args.timeout)
        except Exception:
            sys.exit("\"Quit\" did not quit")
        print("\"Quit\" quit the program")
    finally:
        at.stop_all((program,))
    with sqlite3.connect(os.path.join(data, "library.db")) as db:
        (first_file,) = db.execute("SELECT output_path FROM recordings").fetchone()
    env = at.program_env(work, port, [f"KR_DATA_DIR={data}", "KR_SNAPSHOT=/nonexistent/korvante.png",
                                      "KR_SNAPSHOT_AFTER=900", "KR_TEST_STEPS=rail:recordings"])
    program, app = start(pyatspi, args, env)
    try:
        need(pyatspi, app, [("label", lambda n, _t: n.startswith("Recording"))], args.timeout,
             "the recording going on after the start")
        with sqlite3.connect(os.path.join(data, "library.db")) as db:
            rows = db.execute("SELECT state, output_path, error FROM recordings").fetchall()
        if len(rows) != 1 or rows[0][1] != first_file or not (rows[0][2] or "").startswith("Missing "):
            sys.exit(f"after the start the recordings are {rows}, not one going on in {first_file}")
        print(f"the next start recorded on in the same row and file: {rows[0]}")
    finally:
        at.stop_all((program,))


def main():
    args = at.input_arguments(shots=False).parse_args()
    with at.input_session(args, "korvante-files-") as s:
        settings_leg(s.pyatspi, args, s.work, s.port)
        sign_in_leg(s.pyatspi, args, s.work, s.port)
        quit_leg(s.pyatspi, args, s.work, s.port)
    return 0


if __name__ == "__main__":
    sys.exit(main())
