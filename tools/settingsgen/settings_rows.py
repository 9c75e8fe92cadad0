"""Reads the library's settings table (core/src/db/settings_table.h): each row's kind, constant, key and
default, as the C++ compiler reads them.

A row is one line `inline constexpr KIND kName{"key", ...};`. A switch's default is its second field, an
index's too (its third is the count); a choice and the other kinds default to nothing (0, false, no text).
"""
import re

ROW = re.compile(r'^inline constexpr (Switch|OffOnlyForZero|Index|Choice|Number|Text) (k\w+)\{"([a-z0-9_]+)"'
                 r'((?:,\s*[^,}]+)*)\};\s*$')


class Row:
    def __init__(self, kind, constant, key, fields):
        self.kind, self.constant, self.key, self.fields = kind, constant, key, fields

    def window_property(self):
        """The name of the window's property that shows this setting, by the house's naming."""
        if self.kind in ("Switch", "OffOnlyForZero"):
            return self.key + "_setting"
        if self.kind in ("Index", "Choice"):
            return self.key + "_index"
        return None

    def window_default(self):
        """The default as an iface table writes it."""
        if self.kind == "Switch":
            return self.fields[0]
        if self.kind == "OffOnlyForZero":
            return "true"
        if self.kind == "Index":
            return self.fields[0]
        return "0"


def read(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.startswith("inline constexpr "):
                continue
            m = ROW.match(line.strip())
            if not m:
                continue
            kind, constant, key, rest = m.groups()
            fields = [x.strip() for x in rest.split(",") if x.strip()]
            if kind == "Switch" and (len(fields) != 1 or fields[0] not in ("true", "false")):
                raise SystemExit(f"{path}:{number}: a switch is written {{\"key\", true|false}}")
            if kind == "Index" and (len(fields) != 2 or not all(x.isdigit() for x in fields)):
                raise SystemExit(f"{path}:{number}: an index is written {{\"key\", default, count}}")
            rows.append(Row(kind, constant, key, fields))
    if not rows:
        raise SystemExit(f"{path}: no settings rows")
    return rows
