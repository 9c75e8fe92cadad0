#!/usr/bin/env python3
"""The layer check on small trees: what it lets through, what it refuses, and where it says the fault is."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"

README = """# A program

## How the code is laid out

- `core/src/`: the library, on floors. From the floor up:
  1. `base/`: errors and text.
  2. `db/`, `m3u/`, which use `base/`.
  3. `search/`, which uses the floors below.
- `app/src/`: the application, on floors. From the floor up:
  1. `base/`, which uses only `core/`: the state.
  2. `lists/`, `player/`, `keys/`, which use `base/`:
     - `lists/`: the lists.
  3. `top/`, which uses everything.
- `ui/`: the screens.
"""


def tree(root, files, readme=README):
    (root / "docs").mkdir(exist_ok=True)
    (root / "docs" / "layout.md").write_text(readme, encoding="utf-8")
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(root):
    done = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root), "--quiet"], capture_output=True,
                          text=True, check=False)
    return done.returncode, done.stdout + done.stderr


BASE = {
    "app/src/base/state.h": "#pragma once\n",
    "app/src/lists/lists.h": '#pragma once\n#include "base/state.h"\n',
    "app/src/player/player.h": '#pragma once\n#include "base/state.h"\n',
    "app/src/top/main.cpp": '#include "lists/lists.h"\n#include "player/player.h"\n',
    "core/src/base/text.h": "#pragma once\n#include <string>\n",
    "core/src/db/db.h": '#pragma once\n#include "base/text.h"\n',
    "core/src/m3u/parse.h": '#pragma once\n#include "base/text.h"\n',
    # A core folder that shares its name with no app folder, and one that does.
    "core/src/search/find.h": "#pragma once\n",
    "ui/src/window.h": "#pragma once\n",
    # A window interface table: its header is generated in the build tree, not kept beside it.
    "ui/main_window.iface": "",
    # A screen's callbacks, whose handlers the player and the top install.
    "ui/player_screen.iface": "contract PlayerScreen\n\nproperty bool playing\ncallback stop_film()\n"
                              "callback seek(int, string) -> bool\n",
    "app/src/player/handlers.cpp": '#include "player/player.h"\n\nvoid install(S& s) { s.on_stop_film([] {}); }\n',
    "app/src/top/wiring.cpp": "void wire(S* s) {\n  s->on_seek([](int, auto) { return true; });\n}\n",
}


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, extra files, exit code, a line the output must hold)
            ("a tree that keeps its floors", {}, 0, "includes up or across the floors (0)"),
            ("an include up the floors", {"app/src/base/state.cpp": '#include "base/state.h"\n\n#include "lists/lists.h"\n'},
             1, "app/src/base/state.cpp:3: base includes lists/lists.h (lists is above)"),
            ("an include across one floor", {"app/src/lists/more.cpp": '#include "player/player.h"\n'},
             1, "app/src/lists/more.cpp:1: lists includes player/player.h (player is on the same floor)"),
            ("a folder on no floor", {"app/src/extra/x.h": "#pragma once\n"}, 1, "folders in no floor: extra"),
            ("core including the application", {"core/src/db/bad.cpp": '#include "lists/lists.h"\n'},
             1, "core/src/db/bad.cpp:1: includes lists/lists.h"),
            ("core including the window interface", {"core/src/db/ui.cpp": '#include "window.h"\n'},
             1, "core/src/db/ui.cpp:1: includes window.h"),
            ("core including a generated window interface", {"core/src/db/gen.cpp": '#include "main_window.h"\n'},
             1, "core/src/db/gen.cpp:1: includes main_window.h"),
            ("a core header named like no app file", {"app/src/base/find.cpp": '#include "search/find.h"\n'},
             0, "includes up or across the floors (0)"),
            ("a core include up the floors", {"core/src/base/more.cpp": '#include "db/db.h"\n'},
             1, "core/src/base/more.cpp:1: base includes db/db.h (db is above)"),
            ("a core include across one floor", {"core/src/m3u/store.cpp": '#include "db/db.h"\n'},
             1, "core/src/m3u/store.cpp:1: m3u includes db/db.h (db is on the same floor)"),
            ("a core folder on no floor", {"core/src/extra/x.h": "#pragma once\n"}, 1, "folders in no floor: extra"),
            ("callbacks raised by their own folder and from above",
             {"app/src/player/stop.cpp": "void f(S& s) { s.invoke_stop_film(); }\n",
              "app/src/top/steps.cpp": "void g(S* s) { s->invoke_stop_film(); s->invoke_seek(1, x); }\n"},
             0, "callbacks raised up or across the floors (0)"),
            ("a callback raised from below its handler's folder",
             {"app/src/base/ask.cpp": "// stops the film\nvoid f(S& s) { s.invoke_stop_film(); }\n"},
             1, "app/src/base/ask.cpp:2: base raises invoke_stop_film, whose handler player installs (player is above)"),
            ("a callback raised beside its handler's folder",
             {"app/src/lists/stop.cpp": "void f(S* s) {\n  if (s) s->invoke_stop_film();\n}\n"},
             1, "app/src/lists/stop.cpp:2: lists raises invoke_stop_film, whose handler player installs "
                "(player is on the same floor)"),
            ("a callback raised through a member pointer",
             {"app/src/lists/table.cpp": "auto run = &S::invoke_seek;\n"},
             1, "app/src/lists/table.cpp:1: lists raises invoke_seek, whose handler top installs (top is above)"),
            ("a handler beside the raiser fails though another is below it",
             {"app/src/base/own.cpp": "void h(S& s) { s.on_stop_film([] {}); }\n",
              "app/src/lists/both.cpp": "void f(S& s) { s.invoke_stop_film(); }\n"},
             1, "app/src/lists/both.cpp:1: lists raises invoke_stop_film, whose handler player installs"),
            ("a raise in a comment, or of a name no table declares",
             {"app/src/base/note.cpp": "// s.invoke_stop_film() would reach the player\n"
                                       "void f(S& s) { s.invoke_rewind(); }\n",
              "app/src/player/rewind.cpp": "void r(S& s) { s.on_rewind([] {}); }\n"},
             0, "callbacks raised up or across the floors (0)"),
            ("keys raise what the window's buttons raise",
             {"app/src/keys/keys.cpp": "void k(S& s) { s.invoke_stop_film(); s.invoke_seek(-1, x); }\n"},
             0, "callbacks raised up or across the floors (0)"),
        ]
        for what, extra, code, line in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                tree(Path(d), {**BASE, **extra})
                got, out = run(Path(d))
                self.assertEqual(got, code, out)
                self.assertIn(line, out)

    def test_handler_guards(self):
        head = '#include "player/player.h"\n\n'
        cases = [
            # (what, source of app/src/player/h.cpp, exit code, a line the output must hold)
            ("one hold over the set it uses",
             "void f(const Screens& w) {\n  w.live.on_a(guarded<LiveScreen, GuideScreen>(w, [state](const auto& s) {\n"
             "    g(s.live, s.guide, state);\n  }));\n"
             "  const WeakScreens all(w);\n  w.live.on_b([all] { all.run([](const Screens& s) { h(s); }); });\n"
             "  // ScreenGuard<LiveScreen> g(w.live); guard_over<LiveScreen>(w) in a comment\n"
             "  const char* t = \"QPointer<MainWindow> with_main ScreenSetGuard\";\n}\n",
             0, "guards made by hand (0)"),
            ("a guard unpacked from one member of a set",
             "void f(const Screens& w) {\n  // ScreenGuard<GuideScreen> weak_guide(w.guide); in a comment\n"
             "  const ScreenGuard<LiveScreen> weak_live(w.live);\n  w.live.on_a([weak_live] {});\n}\n",
             1, "app/src/player/h.cpp:5: a ScreenGuard of `w.live`, one screen of a set"),
            ("one screen's guard checked, another's screen used",
             "void f(DialogsScreen& d, PlayerScreen& p) {\n  ScreenGuard<DialogsScreen> weak_dialogs(d);\n"
             "  ScreenGuard<PlayerScreen> weak_player(p);\n"
             "  p.on_a([weak_dialogs, weak_player, state](const QString& key) {\n"
             "    if (weak_dialogs) g(*weak_dialogs, *weak_player, state, key);\n  });\n}\n",
             1, "app/src/player/h.cpp:6: a handler uses the screens of the guards weak_dialogs, weak_player"),
            ("guards made in the capture list over several lines",
             "void f(LiveScreen& l, GuideScreen& g) {\n  ask([row, weak_live = ScreenGuard<LiveScreen>(l),\n"
             "       weak_guide = ScreenGuard<GuideScreen>(g)](const Box& st) {\n"
             "    if (!window_here(weak_live.window_object())) return;\n"
             "    weak_live->set_x(1);\n    refresh(*weak_guide, st);\n  });\n}\n",
             1, "app/src/player/h.cpp:4: a handler uses the screens of the guards weak_live, weak_guide"),
            ("a guard beside the set it captures unguarded",
             "void f(const Screens& w) {\n  w.live.on_a([weak = guard_over<LiveScreen>(w), &w] {\n"
             "    if (weak) g(w.guide);\n  });\n}\n",
             1, "app/src/player/h.cpp:4: a handler holds the guard weak and the screens &w unguarded"),
            ("a second hold only handed on to a call that runs it",
             "void f(const Screens& w, WeakScreens<VodScreen> page) {\n"
             "  ask([weak = WeakScreens(w), page, state] {\n    clear(page);\n"
             "    weak.run([&](const Screens& s) { again(s, page, state); });\n  });\n}\n",
             0, "handlers whose guard does not cover their screens (0)"),
            ("a quote in a character literal or a raw string does not hide what follows",
             "const char q = '\"';\nconst char* r = R\"x(a \" b)x\";\nint n = 1'000;\n"
             "void f(const Screens& w) {\n  const ScreenGuard<LiveScreen> weak_live(w.live);\n}\n",
             1, "app/src/player/h.cpp:7: a ScreenGuard of `w.live`, one screen of a set"),
            ("a guard of one member made with auto or in a capture",
             "void f(const Screens& w) {\n  auto g = ScreenGuard<LiveScreen>(w.live);\n"
             "  w.live.on_a([h = ScreenGuard<GuideScreen>{w.guide}] {});\n}\n",
             1, "app/src/player/h.cpp:5: a ScreenGuard of `w.guide`, one screen of a set"),
            ("a guard used without being tested",
             "void f(const Screens& w) {\n  w.live.on_a([weak = guard_over<LiveScreen>(w), state] {\n"
             "    g(weak->live, state);\n    if (weak) h();\n  });\n}\n",
             1, "app/src/player/h.cpp:4: a handler uses the screens of the guard weak without testing it first"),
            ("two guards, one tested and the other used",
             "void f(WindowScreen& ws, DialogsScreen& ds) {\n  const ScreenGuard<WindowScreen> weak_window(ws);\n"
             "  const ScreenGuard<DialogsScreen> weak_dialogs(ds);\n  ask([weak_window, weak_dialogs] {\n"
             "    clear(weak_dialogs);\n    if (weak_window) save(*weak_dialogs);\n  });\n}\n",
             1, "app/src/player/h.cpp:6: a handler uses the screens of the guard weak_dialogs without testing it"),
            ("[=] copying the screen set",
             "void f(const Screens& w) {\n  const ScreenSetGuard weak(w);\n"
             "  w.live.on_a([=] { if (weak) g(w.guide); });\n}\n",
             1, "app/src/player/h.cpp:5: a handler copies the screens w with [=]"),
            ("an alias of one screen beside a guard",
             "void f(const Screens& w) {\n  auto& live = w.live;\n  auto* guide = &w.guide;\n"
             "  w.live.on_a([weak = guard_over<PlayerScreen>(w), &live] { if (weak) live.set_x(1); });\n"
             "  w.live.on_b([weak = guard_over<PlayerScreen>(w), guide] { if (weak) guide->set_x(1); });\n}\n",
             1, "app/src/player/h.cpp:7: a handler holds the guard weak and the screens guide unguarded"),
            ("a body handed to guarded gets only the set",
             "void f(const Screens& w, DialogsScreen& d) {\n"
             "  w.live.on_a(guarded<LiveScreen>(w, [state](const auto& s, int row) { g(s.live, row); }));\n"
             "  w.live.on_b(guarded(d, [&](const auto& s) { auto x = s.dialogs.get_x(); h(x); }));\n}\n",
             0, "handlers whose guard does not cover their screens (0)"),
            # Each guard made by hand, however it is spelt.
            ("a ScreenGuard of one screen", "void f(DialogsScreen& d) {\n  const ScreenGuard<DialogsScreen> g(d);\n}\n",
             1, "app/src/player/h.cpp:4: a ScreenGuard, a guard made by hand"),
            ("a ScreenSetGuard of a set", "void f(const Screens& w) {\n  ask([weak = ScreenSetGuard(w)] {});\n}\n",
             1, "app/src/player/h.cpp:4: a ScreenSetGuard, a guard made by hand"),
            ("guard_over in a capture", "void f(const Screens& w) {\n  ask([weak = guard_over<LiveScreen>(w)] {});\n}\n",
             1, "app/src/player/h.cpp:4: guard_over, a guard made by hand"),
            ("the whole window's QPointer", "void f(MainWindow& window) {\n  const QPointer < MainWindow > weak(&window);\n}\n",
             1, "app/src/player/h.cpp:4: a QPointer<MainWindow>, a guard made by hand"),
            ("a name for the window's QPointer", "using Weak = QPointer<const MainWindow>;\nvoid f(MainWindow& w) { ask([weak = Weak(&w)] {}); }\n",
             1, "app/src/player/h.cpp:3: a QPointer<MainWindow>, a guard made by hand"),
            ("a hand-made helper of the old kind", "void f(LiveScreen& l) {\n  l.on_a(with_main<LiveScreen>(l, own, &g));\n}\n",
             1, "app/src/player/h.cpp:4: with_main, a guard made by hand"),
            ("a guard after a quote in a character literal and a raw string",
             "const char q = '\"';\nconst char* r = R\"x(a \" b)x\";\nvoid f(VodScreen& v) {\n  ScreenGuard<VodScreen> g(v);\n}\n",
             1, "app/src/player/h.cpp:6: a ScreenGuard, a guard made by hand"),
            # The held forms, and what their bodies may reach.
            ("a hold beside the set it captures unguarded",
             "void f(const Screens& w) {\n  w.live.on_a([weak = WeakScreens<PlayerScreen>(w), &w] {\n"
             "    weak.run([](const auto& s) { s.player.set_x(1); });\n    g(w.guide);\n  });\n}\n",
             1, "app/src/player/h.cpp:4: a handler holds the guard weak and the screens &w unguarded"),
            ("a guarded body that captures a screen it was not handed",
             "void f(const Screens& w, DialogsScreen& dialogs) {\n"
             "  ask(guarded<WindowScreen>(w, [state, &dialogs](const auto& s) { save(s.window, dialogs); }));\n}\n",
             1, "app/src/player/h.cpp:4: a body handed to `guarded` reaches the screens dialogs it was not handed"),
            ("a run body that reaches the enclosing set through [&]",
             "void f(const Screens& w) {\n  const WeakScreens<LiveScreen> weak(w);\n"
             "  ask([weak] {\n    weak.run([&](const auto& s) { g(s.live, w.guide); });\n  });\n}\n",
             1, "app/src/player/h.cpp:6: a body handed to `run` reaches the screens w it was not handed"),
            ("[=] copying the set beside a hold",
             "void f(const Screens& w) {\n  const WeakScreens<LiveScreen> weak(w);\n"
             "  w.live.on_a([=] { weak.run([](const auto& s) { g(s.live); }); h(w.guide); });\n}\n",
             1, "app/src/player/h.cpp:5: a handler copies the screens w with [=]"),
            ("an alias of one screen beside a hold",
             "void f(const Screens& w) {\n  auto* guide = &w.guide;\n"
             "  w.live.on_a([weak = WeakScreens<PlayerScreen>(w), guide] { weak.run([](const auto&) {}); guide->x(); });\n}\n",
             1, "app/src/player/h.cpp:5: a handler holds the guard weak and the screens guide unguarded"),
        ]
        for what, source, code, line in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                tree(Path(d), {**BASE, "app/src/player/h.cpp": head + source})
                got, out = run(Path(d))
                self.assertEqual(got, code, out)
                self.assertIn(line, out)

    def test_a_cycle_is_named_and_fails(self):
        with tempfile.TemporaryDirectory() as d:
            tree(Path(d), {**BASE, "app/src/player/a.cpp": '#include "top/main.h"\n', "app/src/top/main.h": "\n",
                           "app/src/top/b.cpp": '#include "player/player.h"\n'})
            got, out = run(Path(d))
            self.assertEqual(got, 1, out)
            self.assertIn("2 folders: player top", out)

    def test_a_core_cycle_is_named_and_fails(self):
        with tempfile.TemporaryDirectory() as d:
            tree(Path(d), {**BASE, "core/src/db/a.cpp": '#include "search/find.h"\n',
                           "core/src/search/b.cpp": '#include "db/db.h"\n'})
            got, out = run(Path(d))
            self.assertEqual(got, 1, out)
            self.assertIn("2 folders: db search", out)

    def test_floors_out_of_order_or_missing_stop_the_check(self):
        for what, readme, line in [
            ("a floor skipped", README.replace("  3. `top/`", "  4. `top/`"), "floor 4 follows floor 2"),
            ("no floors", README.replace("1. `base/`, which", "`base/`, which").replace("2. `lists/`", "`lists/`")
             .replace("3. `top/`", "`top/`"), "`app/src/` entry lists no floors"),
            ("no core floors", README.replace("1. `base/`: errors", "`base/`: errors").replace("2. `db/`", "`db/`")
             .replace("3. `search/`", "`search/`"), "`core/src/` entry lists no floors"),
        ]:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                tree(Path(d), BASE, readme)
                got, out = run(Path(d))
                self.assertNotEqual(got, 0, out)
                self.assertIn(line, out)


if __name__ == "__main__":
    unittest.main()
