#!/usr/bin/env python3
"""The settings table as the generators read it: the keys `SettingKeys` offers, the window's defaults and
switch properties, and the lists the library finds a key in."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools"
TABLE = """namespace kr::setting {
inline constexpr Switch kShowClock{"show_clock", true};
inline constexpr Switch kTidy{"tidy", false};
inline constexpr OffOnlyForZero kProtect{"protect"};
inline constexpr Index kAccent{"accent", 3, 8};
inline constexpr Choice kSort{"sort", 256};
inline constexpr Text kFolder{"folder"};
}
"""


def run(*args):
    done = subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


def ifacegen(root, lines, table=TABLE):
    """Runs ifacegen on a SettingsScreen contract of `lines` in `root`, beside a settings table."""
    (root / "table.h").write_text(table, encoding="utf-8")
    (root / "s.iface").write_text(f"contract SettingsScreen\n\n{lines}", encoding="utf-8")
    return run(TOOLS / "ifacegen" / "ifacegen.py", root / "s.iface", root / "s.h", root / "s.cpp", root / "table.h")


class SettingsGen(unittest.TestCase):
    def test_window_defaults_come_from_the_table(self):
        cases = [
            # (what, property line, exit code, a text the header or the output holds)
            ("a switch on by default", "property bool show_clock_setting = setting", 0, "show_clock_setting_{true}"),
            ("a switch off by default", "property bool tidy_setting = setting", 0, "tidy_setting_{false}"),
            ("on unless written off", "property bool protect_setting = setting", 0, "protect_setting_{true}"),
            ("an index", "property int accent_index = setting", 0, "accent_index_{3}"),
            ("a choice", "property int sort_index = setting", 0, "sort_index_{0}"),
            ("a default written again", "property bool show_clock_setting = true", 1,
             "'show_clock_setting' shows a setting: its default is the settings table's"),
            ("no default where the table has one", "property int accent_index", 1,
             "'accent_index' shows a setting"),
            ("a name that shows no row", "property bool clock_setting = setting", 1,
             "'clock_setting' shows no row of the settings table"),
            ("the wrong kind", "property int show_clock_setting = setting", 1, "shows a setting of kind bool"),
            ("a property named for its use takes its row's default", "property bool clock_visible = setting show_clock",
             0, "clock_visible_{true}"),
            ("an index by its key", "property int accent_shown = setting accent", 0, "accent_shown_{3}"),
            ("a key the table lacks", "property bool clock_visible = setting clock", 1,
             "'clock_visible' takes the default of 'clock', which is no switch or index"),
            ("a key of another kind", "property int clock_shown = setting show_clock", 1,
             "'clock_shown' takes the default of a setting of kind bool"),
        ]
        for what, line, code, text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                root = Path(d)
                got, out = ifacegen(root, line + "\n")
                self.assertEqual(got, code, out)
                self.assertIn(text, (root / "s.h").read_text(encoding="utf-8") if code == 0 else out)

    def test_setting_keys_name_each_switch_and_index(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            (root / "table.h").write_text(TABLE, encoding="utf-8")
            got, out = run(TOOLS / "settingsgen" / "settingsgen.py", root / "table.h", root / "k.h", root / "k.cpp",
                           "open_at_login")
            self.assertEqual(got, 0, out)
            header = (root / "k.h").read_text(encoding="utf-8")
            for key in ("show_clock", "tidy", "accent", "open_at_login"):
                self.assertIn(f"Q_PROPERTY(QString {key} READ {key} CONSTANT)", header)
                self.assertIn(f'return QStringLiteral("{key}");', header)
            for key in ("protect", "sort", "folder"):
                self.assertNotIn(f"QString {key}()", header)
            self.assertIn('inline constexpr std::string_view kOpenAtLoginKey = "open_at_login";', header)

    def test_a_switch_row_makes_its_window_property_and_its_place_in_the_lists(self):
        new_row = 'inline constexpr Switch kNewThing{"new_thing", true};\n'
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            (root / "p.iface").write_text("contract ProfilesScreen\n\nproperty bool tidy_setting = setting\n",
                                          encoding="utf-8")
            got, out = ifacegen(root, "setting switches\n", TABLE.replace("}\n", new_row + "}\n"))
            self.assertEqual(got, 0, out)
            header = (root / "s.h").read_text(encoding="utf-8")
            for made in ("new_thing_setting_{true}", "show_clock_setting_{true}",
                         'set_new_thing_setting(stored("new_thing"));', 'set_show_clock_setting(stored("show_clock"));'):
                self.assertIn(made, header)
            # The other table shows tidy; protect is no plain switch.
            for left in ("tidy_setting", "protect_setting"):
                self.assertNotIn(left, header)
            got, out = run(TOOLS / "settingsgen" / "settingslists.py", root / "table.h", root / "lists.inc")
            self.assertEqual(got, 0, out)
            lists = (root / "lists.inc").read_text(encoding="utf-8")
            self.assertIn("kSwitches = {&kShowClock, &kTidy, &kNewThing};", lists)
            self.assertIn("kIndexes = {&kAccent};", lists)

    def test_a_made_switch_written_again_stops_the_generation(self):
        cases = [
            ("after", "setting switches\nproperty bool show_clock_setting = setting\n", "is made by 'setting switches'"),
            ("before", "property bool show_clock_setting = setting\nsetting switches\n",
             "is made by 'setting switches'"),
            ("twice", "setting switches\nsetting switches\n", "'setting switches' listed twice"),
        ]
        for what, lines, text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                got, out = ifacegen(Path(d), lines)
                self.assertNotEqual(got, 0, out)
                self.assertIn(text, out)

    def test_a_row_written_otherwise_stops_the_generation(self):
        for row, text in [('inline constexpr Switch kA{"a", 1};', "a switch is written"),
                          ('inline constexpr Index kB{"b", 2};', "an index is written")]:
            with self.subTest(row), tempfile.TemporaryDirectory() as d:
                root = Path(d)
                (root / "table.h").write_text(TABLE + row + "\n", encoding="utf-8")
                got, out = run(TOOLS / "settingsgen" / "settingsgen.py", root / "table.h", root / "k.h", root / "k.cpp")
                self.assertNotEqual(got, 0, out)
                self.assertIn(text, out)


if __name__ == "__main__":
    unittest.main()
