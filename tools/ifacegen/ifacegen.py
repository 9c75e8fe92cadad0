#!/usr/bin/env python3
"""Writes the typed C++ interface object of a window from its table file.

Table lines (blank lines and lines starting with # are skipped):
  class NAME                           a QObject bound to QML as a singleton
  contract NAME                        one screen's part of a window: a plain C++ class, no QObject
  screen TABLE                         (class tables) the class is made of the contract in TABLE.iface
  property KIND NAME [= DEFAULT]       KIND: string bool int float duration colour image model struct:TYPE
                                       `= setting`: the default of the library's settings table row the
                                       name shows (`show_clock_setting`, `accent_index`), which such a
                                       property must take; `= setting KEY`: the default of the row of
                                       that key, for a property named for where it takes effect
                                       (`player_clock_visible = setting show_clock`)
  setting switches                     one `KEY_setting` property per switch row of the settings table
                                       that no other table in this folder lists, with the table's default,
                                       and `show_switch_settings`, which sets them all from the library
  callback NAME(KIND, ...) [-> KIND]   argument kinds: string bool int float duration
  function NAME(KIND, ...)
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "settingsgen"))
import settings_rows  # noqa: E402

# The window property of each settings row: {name: (kind, default)}, read once a settings table is given.
SETTING_PROPERTIES = {}
# The switch rows of the settings table: [(key, property name)].
SETTING_SWITCHES = []
# Each switch's and index's (kind, default), by its key.
SETTING_KEYS = {}

CPP = {
    "string": "QString",
    "bool": "bool",
    "int": "int",
    "float": "float",
    "duration": "qint64",
    "colour": "QColor",
    "image": "QImage",
}
ZERO = {"string": "", "bool": "false", "int": "0", "float": "0.0f", "duration": "0", "colour": "0, 0, 0, 0", "image": ""}
ARG_KINDS = ("string", "bool", "int", "float", "duration")


class Table:
    def __init__(self):
        self.cls = None
        self.props = []  # (kind, struct type or None, name, default or None)
        self.callbacks = []  # (name, [kinds], result kind or None)
        self.functions = []  # (name, [kinds])
        self.contract = False
        self.screens = []  # the screen tables' parsed contracts, in listed order
        self.switches = None  # `setting switches`: the [(key, property name)] it made


def fail(path, no, msg):
    sys.exit(f"{path}:{no}: {msg}")


def parse_args(path, no, text):
    text = text.strip()
    if not text:
        return []
    kinds = [k.strip() for k in text.split(",")]
    for k in kinds:
        if k not in ARG_KINDS:
            fail(path, no, f"unknown argument kind '{k}'")
    return kinds


def properties_of_other_tables(path):
    """The property names the other tables of the window's folder list, so a switch one of them shows is
    not made again here."""
    here = os.path.abspath(path)
    folder = os.path.dirname(here)
    names = set()
    for entry in sorted(os.listdir(folder)):
        other = os.path.join(folder, entry)
        if not entry.endswith(".iface") or other == here:
            continue
        for line in open(other, encoding="utf-8"):
            m = re.match(r"\s*property\s+\S+\s+([a-z_][a-z0-9_]*)", line)
            if m:
                names.add(m.group(1))
    return names


def parse(path):
    t = Table()
    names = set()
    for no, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word in ("class", "contract"):
            t.cls = rest.strip()
            t.contract = word == "contract"
            continue
        if word == "screen":
            screen = parse(os.path.join(os.path.dirname(path), rest.strip() + ".iface"))
            if not screen.contract:
                fail(path, no, f"'{rest.strip()}' is not a contract table")
            screen.stem = rest.strip()
            for name in member_names(screen):
                if name in names:
                    fail(path, no, f"'{name}' listed twice")
                names.add(name)
            t.screens.append(screen)
            continue
        if word == "property":
            m = re.fullmatch(r"(\S+)\s+([a-z_][a-z0-9_]*)(?:\s*=\s*(.+))?", rest.strip())
            if not m:
                fail(path, no, "bad property line")
            kind, name, default = m.groups()
            struct = None
            if kind.startswith("struct:"):
                kind, struct = "struct", kind[len("struct:"):]
            elif kind != "model" and kind not in CPP:
                fail(path, no, f"unknown kind '{kind}'")
            if default is not None and kind in ("model", "image", "struct"):
                fail(path, no, f"a {kind} property takes no default")
            if t.switches and any(name == made for _, made in t.switches):
                fail(path, no, f"'{name}' is made by 'setting switches'")
            if name in names:
                fail(path, no, f"'{name}' listed twice")
            shown = SETTING_PROPERTIES.get(name)
            if default is not None and default.startswith("setting "):
                key = default[len("setting "):].strip()
                if key not in SETTING_KEYS:
                    fail(path, no, f"'{name}' takes the default of '{key}', which is no switch or index of the "
                                   "settings table")
                if kind != SETTING_KEYS[key][0]:
                    fail(path, no, f"'{name}' takes the default of a setting of kind {SETTING_KEYS[key][0]}")
                default = SETTING_KEYS[key][1]
            elif default == "setting":
                if not shown:
                    fail(path, no, f"'{name}' shows no row of the settings table")
                if kind != shown[0]:
                    fail(path, no, f"'{name}' shows a setting of kind {shown[0]}")
                default = shown[1]
            elif shown:
                fail(path, no, f"'{name}' shows a setting: its default is the settings table's, written `= setting`")
            names.add(name)
            t.props.append((kind, struct, name, default))
            continue
        if word == "setting":
            if rest.strip() != "switches":
                fail(path, no, "bad setting line")
            if t.switches is not None:
                fail(path, no, "'setting switches' listed twice")
            if not SETTING_SWITCHES:
                fail(path, no, "'setting switches' needs the settings table")
            elsewhere = properties_of_other_tables(path)
            t.switches = []
            for key, name in SETTING_SWITCHES:
                if name in elsewhere:
                    continue
                if name in names:
                    fail(path, no, f"'{name}' is made by 'setting switches'")
                names.add(name)
                t.props.append(("bool", None, name, SETTING_PROPERTIES[name][1]))
                t.switches.append((key, name))
            continue
        if word in ("callback", "function"):
            m = re.fullmatch(r"([a-z_][a-z0-9_]*)\((.*)\)(?:\s*->\s*(\S+))?", rest.strip())
            if not m:
                fail(path, no, f"bad {word} line")
            name, args, result = m.groups()
            if name in names:
                fail(path, no, f"'{name}' listed twice")
            names.add(name)
            kinds = parse_args(path, no, args)
            if word == "callback":
                if result is not None and result not in ARG_KINDS:
                    fail(path, no, f"unknown result kind '{result}'")
                t.callbacks.append((name, kinds, result))
            else:
                if result is not None:
                    fail(path, no, "a function has no result")
                t.functions.append((name, kinds))
            continue
        fail(path, no, f"unknown line kind '{word}'")
    if not t.cls:
        sys.exit(f"{path}: no class line")
    if t.screens and (t.contract or t.props or t.callbacks or t.functions):
        sys.exit(f"{path}: a table made of screens lists no members of its own")
    return t


def member_names(t):
    return [p[2] for p in t.props] + [c[0] for c in t.callbacks] + [f[0] for f in t.functions]


def cpp_type(kind, struct):
    if kind == "struct":
        return "::kr::" + struct
    if kind == "model":
        return "std::shared_ptr<QAbstractItemModel>"
    return CPP[kind]


def default_expr(kind, default):
    if default is None:
        return ZERO.get(kind, "")
    if kind == "string":
        return "QStringLiteral(" + default + ")"
    if kind == "colour":
        return 'QColor::fromString(QStringLiteral("' + to_argb(default) + '"))'
    if kind == "float":
        return default + ("f" if "." in default else ".0f")
    return default


def to_argb(text):
    # The tables write #RRGGBB or #RRGGBBAA; Qt reads #AARRGGBB.
    h = text.lstrip("#")
    if len(h) == 8:
        return "#" + h[6:] + h[:6]
    return "#" + h


def param_list(kinds):
    return ", ".join(f"{'const QString&' if k == 'string' else CPP[k]} a{i}" for i, k in enumerate(kinds))


def std_sig(kinds, result):
    res = CPP[result] if result else "void"
    return f"std::function<{res}({', '.join(CPP[k] for k in kinds)})>"


def write_qml_properties(w, t):
    """The Q_PROPERTY lines of a table's properties and of its callbacks that answer."""
    for kind, struct, name, _ in t.props:
        if kind == "model":
            w(f"  Q_PROPERTY(QAbstractItemModel* {name} READ qml_{name} NOTIFY {name}_changed)")
        else:
            w(f"  Q_PROPERTY({cpp_type(kind, struct)} {name} READ get_{name} WRITE set_{name} NOTIFY {name}_changed)")
    for name, kinds, result in t.callbacks:
        if result:
            w(f"  Q_PROPERTY(int {name}_revision READ {name}_revision NOTIFY {name}_handler_changed)")


def write_constructors(w, c):
    w("")
    w(" public:")
    w("  // No default constructor: QML must take the instance bound to its engine, never make its own.")
    w(f"  explicit {c}(QObject* parent);")
    w(f"  ~{c}() override;")
    w(f"  static {c}* create(QQmlEngine* qml, QJSEngine* js);")
    w("")


def write_window_source_head(w, header_name):
    """The opening of a window's source file, up to its namespace."""
    w("// Generated by tools/ifacegen from the window's table file; edit the table, not this file.")
    w(f'#include "{header_name}"')
    w("")
    w('#include "engine_binding.h"')
    w("")
    w("namespace kr {")
    w("")


def write_storage(w, t):
    """The members behind a table's properties, callbacks and functions, and the class's end."""
    for kind, struct, name, default in t.props:
        ty = cpp_type(kind, struct)
        if kind == "model":
            w(f"  {ty} {name}_;")
        else:
            w(f"  {ty} {name}_{{{default_expr(kind, default)}}};")
    for name, kinds, result in t.callbacks:
        res = CPP[result] if result else "void"
        w(f"  iface::Callback<{res}({', '.join(CPP[k] for k in kinds)})> {name}_;")
    for name, kinds in t.functions:
        w(f"  {std_sig(kinds, None)} {name}_body_;")
    w("};")


def write_accessors(w, t, prop_changed, handler_changed, invokable):
    """The properties' getters and setters and the callbacks' members, as a window and a screen's contract
    both hold them; they differ only in how a change is told (`prop_changed(place, name)`,
    `handler_changed(name)`) and in whether QML may call a callback (`invokable`)."""
    for i, (kind, struct, name, _) in enumerate(t.props):
        ty = cpp_type(kind, struct)
        w(f"  const {ty}& get_{name}() const {{ return {name}_; }}")
        w(f"  void set_{name}(const {ty}& value) {{")
        w(f"    if (iface::same({name}_, value)) return;")
        w(f"    {name}_ = value;")
        w(f"    {prop_changed(i, name)}")
        w("  }")
    w("")
    for name, kinds, result in t.callbacks:
        res = CPP[result] if result else "void"
        if result:
            w(f"  void on_{name}({std_sig(kinds, result)} handler) {{")
            w(f"    {name}_.install(std::move(handler));")
            w(f"    {handler_changed(name)}")
            w("  }")
            w(f"  int {name}_revision() const {{ return {name}_.revision(); }}")
        else:
            w(f"  void on_{name}({std_sig(kinds, result)} handler) {{ {name}_.install(std::move(handler)); }}")
        w(f"  {invokable}{res} invoke_{name}({param_list(kinds)}) {{ {'return ' if result else ''}{name}_.raise({arg_names(kinds)}); }}")
        w(f"  bool has_{name}_handler() const {{ return {name}_.installed(); }}")


def generate(t, header_name):
    c = t.cls
    h = []
    w = h.append
    w("// Generated by tools/ifacegen from the window's table file; edit the table, not this file.")
    w("#pragma once")
    w("")
    w("#include <QAbstractItemModel>")
    w("#include <QColor>")
    w("#include <QImage>")
    w("#include <QObject>")
    w("#include <QString>")
    w("#include <QtQml/qqmlregistration.h>")
    w("#include <functional>")
    w("#include <memory>")
    w("#include <string_view>")
    w("#include <vector>")
    w("")
    w('#include "iface_kinds.h"')
    w('#include "ui_records.h"')
    w("")
    w("class QQmlEngine;")
    w("class QJSEngine;")
    w("")
    w("namespace kr {")
    w("")
    w(f"class {c} : public QObject {{")
    w("  Q_OBJECT")
    w(f"  QML_NAMED_ELEMENT({c})")
    w("  QML_SINGLETON")
    write_qml_properties(w, t)
    write_constructors(w, c)
    write_accessors(w, t, lambda i, name: f"Q_EMIT {name}_changed();",
                    lambda name: f"Q_EMIT {name}_handler_changed();", "Q_INVOKABLE ")
    w("  // Every callback's name in table order, and whether one has a handler (false for an unknown name).")
    w("  static const std::vector<std::string_view>& callback_names();")
    w("  bool has_handler(std::string_view name) const;")
    w("")
    for name, kinds in t.functions:
        w(f"  // The window's markup answers through {name}_called; C++ parts of the window may add their own part.")
        w(f"  Q_INVOKABLE void {name}({param_list(kinds)});")
        w(f"  void implement_{name}({std_sig(kinds, None)} body) {{ {name}_body_ = std::move(body); }}")
    w("")
    w(" Q_SIGNALS:")
    for _, _, name, _ in t.props:
        w(f"  void {name}_changed();")
    for name, kinds, result in t.callbacks:
        if result:
            w(f"  void {name}_handler_changed();")
    for name, kinds in t.functions:
        w(f"  void {name}_called({param_list(kinds)});")
    w("")
    w(" private:")
    for kind, struct, name, _ in t.props:
        if kind == "model":
            w(f"  QAbstractItemModel* qml_{name}() const {{ return {name}_.get(); }}")
    write_storage(w, t)
    w("")
    w("}  // namespace kr")
    w("")

    s = []
    w = s.append
    write_window_source_head(w, header_name)
    models = [name for kind, _, name, _ in t.props if kind == "model"]
    w(f"{c}::{c}(QObject* parent) : QObject(parent) {{")
    if models:
        w("  // Every model property starts as one shared empty list.")
        w("  auto empty = iface::empty_model();")
        for name in models:
            w(f"  {name}_ = empty;")
    w("}")
    w("")
    w(f"{c}::~{c}() = default;")
    w("")
    w(f"{c}* {c}::create(QQmlEngine* qml, QJSEngine*) {{ return bound_to_engine<{c}>(qml, \"{c}\"); }}")
    w("")
    w(f"const std::vector<std::string_view>& {c}::callback_names() {{")
    w("  static const std::vector<std::string_view> names = {")
    for name, _, _ in t.callbacks:
        w(f'      "{name}",')
    w("  };")
    w("  return names;")
    w("}")
    w("")
    w(f"bool {c}::has_handler(std::string_view name) const {{")
    for name, _, _ in t.callbacks:
        w(f'  if (name == "{name}") return {name}_.installed();')
    w("  return false;")
    w("}")
    w("")
    for name, kinds in t.functions:
        args = ", ".join(f"a{i}" for i in range(len(kinds)))
        w(f"void {c}::{name}({param_list(kinds)}) {{")
        w(f"  if ({name}_body_) {name}_body_({args});")
        w(f"  Q_EMIT {name}_called({args});")
        w("}")
        w("")
    w("}  // namespace kr")
    w("")
    return "\n".join(h), "\n".join(s)


def arg_names(kinds):
    return ", ".join(f"a{i}" for i in range(len(kinds)))


def result_callbacks(t):
    return [name for name, _, result in t.callbacks if result]


def generate_contract(t, header_name):
    """One screen's part of a window: the storage, getters and setters of its properties and its callbacks.
    The window object that derives from it turns the hooks into its change signals."""
    c = t.cls
    stem = header_name.removesuffix(".h")
    hook = "notify_" + stem
    h = []
    w = h.append
    w("// Generated by tools/ifacegen from the window's table file; edit the table, not this file.")
    w("#pragma once")
    w("")
    w("#include <QAbstractItemModel>")
    w("#include <QColor>")
    w("#include <QImage>")
    w("#include <QString>")
    w("#include <functional>")
    w("#include <memory>")
    w("#include <string_view>")
    w("")
    w('#include "iface_kinds.h"')
    w('#include "screen_guard.h"')
    w('#include "ui_records.h"')
    w("")
    w("namespace kr {")
    w("")
    w(f"class {c} {{")
    w(" public:")
    w(f"  {c}(const {c}&) = delete;")
    w(f"  {c}& operator=(const {c}&) = delete;")
    w("")
    w("  // The window's QObject, for guards (ScreenGuard) and timer contexts that must end with the window.")
    w("  QObject* window_object() const { return window_; }")
    w("")
    results = result_callbacks(t)
    write_accessors(w, t, lambda i, name: f"{hook}({i});",
                    lambda name: f"{hook}({len(t.props) + results.index(name)});", "")
    if t.switches:
        w("  // Sets each switch `setting switches` made: `stored(key)` is the library's value of that key.")
        w("  void show_switch_settings(const std::function<bool(std::string_view key)>& stored) {")
        for key, name in t.switches:
            w(f'    set_{name}(stored("{key}"));')
        w("  }")
    for name, kinds in t.functions:
        w(f"  // The window's markup answers through {name}_called; C++ parts of the window may add their own part.")
        w(f"  void {name}({param_list(kinds)}) {{")
        w(f"    if ({name}_body_) {name}_body_({arg_names(kinds)});")
        w(f"    tell_{name}({arg_names(kinds)});")
        w("  }")
        w(f"  void implement_{name}({std_sig(kinds, None)} body) {{ {name}_body_ = std::move(body); }}")
    w("")
    w(" protected:")
    w(f"  {c}(QObject* window, const std::shared_ptr<QAbstractItemModel>& empty_model);")
    w(f"  ~{c}() = default;")
    w("  // The window object signals each change: `member` is a property's place in the table, or after the")
    w("  // properties a callback with a result whose handler was installed.")
    w(f"  virtual void {hook}(int member) = 0;")
    for name, kinds in t.functions:
        w(f"  virtual void tell_{name}({param_list(kinds)}) = 0;")
    w("")
    w(" private:")
    w("  QObject* window_;")
    write_storage(w, t)
    w("")
    w("}  // namespace kr")
    w("")

    s = []
    w = s.append
    w("// Generated by tools/ifacegen from the window's table file; edit the table, not this file.")
    w(f'#include "{header_name}"')
    w("")
    w("namespace kr {")
    w("")
    models = [name for kind, _, name, _ in t.props if kind == "model"]
    if models:
        w(f"{c}::{c}(QObject* window, const std::shared_ptr<QAbstractItemModel>& empty_model)")
        w("    : " + ", ".join(["window_(window)"] + [f"{name}_(empty_model)" for name in models]) + " {}")
    else:
        w(f"{c}::{c}(QObject* window, const std::shared_ptr<QAbstractItemModel>&) : window_(window) {{}}")
    w("")
    w("}  // namespace kr")
    w("")
    return "\n".join(h), "\n".join(s)


def generate_composite(t, header_name):
    """A QObject made of screen contracts: it declares their properties, signals and invokables for QML and
    forwards them to the contracts."""
    c = t.cls
    h = []
    w = h.append
    w("// Generated by tools/ifacegen from the window's table file; edit the table, not this file.")
    w("#pragma once")
    w("")
    w("#include <QAbstractItemModel>")
    w("#include <QObject>")
    w("#include <QtQml/qqmlregistration.h>")
    w("#include <memory>")
    w("#include <string_view>")
    w("#include <vector>")
    w("")
    for screen in t.screens:
        w(f'#include "{screen.stem}.h"')
    w("")
    w("class QQmlEngine;")
    w("class QJSEngine;")
    w("")
    w("namespace kr {")
    w("")
    bases = ", ".join(["public QObject"] + [f"public {screen.cls}" for screen in t.screens])
    w(f"class {c} : {bases} {{")
    w("  Q_OBJECT")
    w(f"  QML_NAMED_ELEMENT({c})")
    w("  QML_SINGLETON")
    for screen in t.screens:
        write_qml_properties(w, screen)
    write_constructors(w, c)
    w("  // The markup reaches the screens' callbacks and functions through these.")
    for screen in t.screens:
        for name, kinds, result in screen.callbacks:
            res = CPP[result] if result else "void"
            w(f"  Q_INVOKABLE {res} invoke_{name}({param_list(kinds)}) {{ {'return ' if result else ''}{screen.cls}::invoke_{name}({arg_names(kinds)}); }}")
        for name, kinds in screen.functions:
            w(f"  Q_INVOKABLE void {name}({param_list(kinds)}) {{ {screen.cls}::{name}({arg_names(kinds)}); }}")
    w("  // Every callback's name in table order, and whether one has a handler (false for an unknown name).")
    w("  static const std::vector<std::string_view>& callback_names();")
    w("  bool has_handler(std::string_view name) const;")
    w("")
    w(" Q_SIGNALS:")
    for screen in t.screens:
        for _, _, name, _ in screen.props:
            w(f"  void {name}_changed();")
        for name in result_callbacks(screen):
            w(f"  void {name}_handler_changed();")
        for name, kinds in screen.functions:
            w(f"  void {name}_called({param_list(kinds)});")
    w("")
    w(" private:")
    w(f"  {c}(QObject* parent, const std::shared_ptr<QAbstractItemModel>& empty_model);")
    for screen in t.screens:
        for kind, struct, name, _ in screen.props:
            if kind == "model":
                w(f"  QAbstractItemModel* qml_{name}() const {{ return get_{name}().get(); }}")
    for screen in t.screens:
        w(f"  void notify_{screen.stem}(int member) override;")
        for name, kinds in screen.functions:
            w(f"  void tell_{name}({param_list(kinds)}) override {{ Q_EMIT {name}_called({arg_names(kinds)}); }}")
    w("};")
    w("")
    w("}  // namespace kr")
    w("")

    s = []
    w = s.append
    write_window_source_head(w, header_name)
    w("// Every model property starts as one shared empty list.")
    w(f"{c}::{c}(QObject* parent) : {c}(parent, iface::empty_model()) {{}}")
    w("")
    w(f"{c}::{c}(QObject* parent, const std::shared_ptr<QAbstractItemModel>& empty_model)")
    w("    : " + ", ".join(["QObject(parent)"] + [f"{screen.cls}(this, empty_model)" for screen in t.screens]) + " {}")
    w("")
    w(f"{c}::~{c}() = default;")
    w("")
    w(f"{c}* {c}::create(QQmlEngine* qml, QJSEngine*) {{ return bound_to_engine<{c}>(qml, \"{c}\"); }}")
    w("")
    for screen in t.screens:
        w(f"void {c}::notify_{screen.stem}(int member) {{")
        w("  switch (member) {")
        members = [p[2] + "_changed" for p in screen.props] + [n + "_handler_changed" for n in result_callbacks(screen)]
        for i, signal in enumerate(members):
            w(f"    case {i}:")
            w(f"      Q_EMIT {signal}();")
            w("      break;")
        w("    default:")
        w("      break;")
        w("  }")
        w("}")
        w("")
    w(f"const std::vector<std::string_view>& {c}::callback_names() {{")
    w("  static const std::vector<std::string_view> names = {")
    for screen in t.screens:
        for name, _, _ in screen.callbacks:
            w(f'      "{name}",')
    w("  };")
    w("  return names;")
    w("}")
    w("")
    w(f"bool {c}::has_handler(std::string_view name) const {{")
    for screen in t.screens:
        for name, _, _ in screen.callbacks:
            w(f'  if (name == "{name}") return has_{name}_handler();')
    w("  return false;")
    w("}")
    w("")
    w("}  // namespace kr")
    w("")
    return "\n".join(h), "\n".join(s)


def write_if_changed(path, text):
    """Leaves an output that is already so untouched, so nothing that includes it builds again."""
    try:
        if open(path, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: ifacegen.py TABLE OUT_HEADER OUT_SOURCE [SETTINGS_TABLE]")
    table, out_h, out_cpp = sys.argv[1:4]
    if len(sys.argv) == 5:
        for row in settings_rows.read(sys.argv[4]):
            if row.window_property():
                kind = "bool" if row.kind in ("Switch", "OffOnlyForZero") else "int"
                SETTING_PROPERTIES[row.window_property()] = (kind, row.window_default())
                SETTING_KEYS[row.key] = (kind, row.window_default())
                if row.kind == "Switch":
                    SETTING_SWITCHES.append((row.key, row.window_property()))
    t = parse(table)
    make = generate_composite if t.screens else generate_contract if t.contract else generate
    header, source = make(t, os.path.basename(out_h))
    for path, text in ((out_h, header), (out_cpp, source)):
        write_if_changed(path, text)


if __name__ == "__main__":
    main()
