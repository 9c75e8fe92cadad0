#!/usr/bin/env python3
"""The benchmarks' goal table on small outputs: which figures it sets beside which goal, and which it says miss."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "tools" / "bench_goals.py"

README = """# A program

## Settings

| Goal | Figures | At most |
| --- | --- | --- |
| Not a benchmark | `settings_ms` | 1 |

## Goals

    bench/run

| Goal | Figures | At most |
| --- | --- | --- |
| First imports | `import_a_over_floor` `import_b_over_floor` | 1.3 |
| Window writes, ms | `*ui_write_max_ms` | 50 |
| Window writes on a busy disk, ms | `busy_ui_write_max_ms` | 10 |
| Slow starts | `runs_over_700_ms` | 0 |
| Memory | `peak_rss_2m_over_1m` | 1,000 |
| Tune | `tune_over_bare` | 1.10 |

## Next section
"""


def run(output, readme=README):
    with tempfile.TemporaryDirectory() as tmp:
        (Path(tmp) / "README.md").write_text(readme, encoding="utf-8")
        (Path(tmp) / "figures.txt").write_text(output, encoding="utf-8")
        done = subprocess.run([sys.executable, str(SCRIPT), str(Path(tmp) / "README.md"),
                               str(Path(tmp) / "figures.txt")], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout, done.stderr


def row(stdout, label):
    """The words of the table's row for `label`, or None."""
    for line in stdout.splitlines():
        if line.startswith(label + "  "):
            return line[len(label):].split()
    return None


class BenchGoals(unittest.TestCase):
    def test_each_figure_beside_its_goal(self):
        output = "\n".join([
            "# import-a",
            "seconds: 3.0",
            "import_a_over_floor: 1.29",
            "import_b_over_floor: 1.31",
            "import_a_refresh_over_floor: 0.8",
            "ui_write_max_ms: 50.0",
            "guide_10k_ui_write_max_ms: 74.6",
            "guide_10k_ui_write_p99_ms: 90.0",
            "busy_ui_write_max_ms: 12.0",
            "runs_over_700_ms: 0 of 18 (first frame or first rows later)",
            "runs_over_700_ms: 2 of 3 (first frame or first rows later)",
            "click_tune_ratio: 2.5",
            "peak_rss_2m_over_1m: 999",
            "settings_ms: 5",
        ]) + "\n"
        code, out, err = run(output)
        self.assertEqual(code, 0, err)
        cases = [
            # label, its row (value, goal and the mark of a miss), or None when it is not listed
            ("import_a_over_floor", ["1.29", "1.3"]),
            ("import_b_over_floor", ["1.31", "1.3", "missed"]),
            ("import_a_refresh_over_floor", ["0.8", "-"]),
            ("ui_write_max_ms", ["50", "50"]),
            ("guide_10k_ui_write_max_ms", ["74.6", "50", "missed"]),
            ("guide_10k_ui_write_p99_ms", None),
            # named by the wide pattern and by its own goal: held to the lower
            ("busy_ui_write_max_ms", ["12", "10", "missed"]),
            ("runs_over_700_ms", ["0", "0"]),
            ("runs_over_700_ms (2)", ["2", "0", "missed"]),
            ("click_tune_ratio", ["2.5", "-"]),
            ("peak_rss_2m_over_1m", ["999", "1000"]),
            ("seconds", None),
            ("settings_ms", None),
        ]
        for label, expected in cases:
            with self.subTest(label):
                self.assertEqual(row(out, label), expected, out)
        self.assertIn("missed: 4 of 8 (import_b_over_floor, guide_10k_ui_write_max_ms, busy_ui_write_max_ms, "
                      "runs_over_700_ms (2))", out)
        self.assertIn("not printed: tune_over_bare (Tune)", out)
        self.assertNotIn("not printed: busy_ui_write_max_ms", out)

    def test_a_goal_none_of_whose_figures_came_is_named(self):
        code, out, _ = run("import_a_over_floor: 1.0\n")
        self.assertEqual(code, 0)
        self.assertIn("missed: 0 of 1", out)
        for goal in ["`*ui_write_max_ms` (Window writes, ms)", "busy_ui_write_max_ms (Window writes on a busy disk, ms)",
                     "runs_over_700_ms (Slow starts)",
                     "peak_rss_2m_over_1m (Memory)", "tune_over_bare (Tune)"]:
            with self.subTest(goal):
                self.assertIn("not printed: " + goal.replace("`", ""), out)
        self.assertNotIn("not printed: import_a_over_floor", out)

    def test_a_readme_without_the_goals_table_is_refused(self):
        code, out, err = run("import_a_over_floor: 1.0\n", readme="# A program\n\n## Benchmarks\n\n    bench/run\n")
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("no goals table", err)


if __name__ == "__main__":
    unittest.main()
