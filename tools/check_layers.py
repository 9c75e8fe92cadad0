#!/usr/bin/env python3
"""Lists the include arrows between the folders of app/src and of core/src and checks each against its order.

Each layer's floors are read from the layout list of docs/layout.md (the `app/src/` and the `core/src/` entries): a
folder includes only folders on floors below its own. Prints every folder-to-folder arrow of each layer, the
cycles among its folders, and each include that runs up or across the floors (file:line), and checks that
core/ includes nothing of app/ or ui/. Exits 1 on any such include, a cycle, a folder on no floor, or a core
include of app/ or ui/; with --report it only prints.

The window's callbacks are a second way between app/src folders: a module installs a handler (`on_<name>`)
and another raises it (`invoke_<name>`). Each callback of the ui/*.iface tables is mapped to the folders that
install its handler, and a raise of one installed beside or above the raiser's floor fails as an include
there would. `keys/` is let through: a key raises the callback the window's own button raises.

A handler or a posted answer that reaches screens is built with `guarded`, or holds them in a `WeakScreens`
reached only through `run` (ui/src/screen_set.h): either hands the body the screens it tested, never a guard.
Any guard made by hand in app/src fails (`ScreenGuard`, `ScreenSetGuard`, `guard_over`, `QPointer<MainWindow>`
under any name, `with_main`), and so does a body handed to `guarded` or `run` that captures a screen, or names
one through `[&]` or `[=]`, it was not handed, a lambda that holds a hold beside a screen, a set or another
name for one screen (`auto& live = w.live`) it captures unguarded, or one that copies screens with `[=]`. The
older guards' rules (one member's `ScreenGuard`, two guards used, a guard used before it is tested) still name
what such a handler did wrong. The sources are read by a C++ tokenizer, so literals and comments (a `'"'`, a
quote inside a raw string) never hide the code after them.

An include names a folder of a layer when the file it names exists there (core/src has folders of the
same names as app/src, such as search/ and ads/, so the name alone does not tell).
"""

import argparse
import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
APP = ROOT / "app" / "src"
CORE = ROOT / "core" / "src"
UI = ROOT / "ui"
LAYOUT = ROOT / "docs" / "layout.md"


def set_root(root):
    """Checks another checkout (the tests' small trees)."""
    global ROOT, APP, CORE, UI, LAYOUT
    ROOT = Path(root).resolve()
    APP, CORE, UI, LAYOUT = ROOT / "app" / "src", ROOT / "core" / "src", ROOT / "ui", ROOT / "docs" / "layout.md"


# A floor of the layout list: "  3. `guide/`, which uses …" or "  2. `playback/`, `images/`, …".
FLOOR = re.compile(r"^\s*(\d+)\.\s+(`[a-z0-9_]+/`(?:,\s*`[a-z0-9_]+/`)*)")


def read_floors(layer):
    """A layer's floors as the layout list writes them, from the floor up: [[folder, …], …]."""
    text = LAYOUT.read_text(encoding="utf-8")
    start = text.find(f"- `{layer}/`:")
    if start < 0:
        raise SystemExit(f"{LAYOUT}: no `{layer}/` entry in the layout section")
    end = text.find("\n- ", start + 1)
    floors = []
    for line in text[start:end].splitlines():
        m = FLOOR.match(line)
        if m:
            if int(m.group(1)) != len(floors) + 1:
                raise SystemExit(f"{LAYOUT}: floor {m.group(1)} follows floor {len(floors)}")
            floors.append(re.findall(r"`([a-z0-9_]+)/`", m.group(2)))
    if not floors:
        raise SystemExit(f"{LAYOUT}: the `{layer}/` entry lists no floors")
    return floors


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".cpp", ".hpp", ".inc")


def sources(top):
    return sorted(p for p in top.rglob("*") if p.suffix in SOURCES and p.is_file())


def includes(path):
    with path.open(encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def folder_in(top, name):
    """The folder of `top` an include names, or None."""
    if "/" not in name:
        return None
    if (top / name).is_file():
        return name.split("/", 1)[0]
    return None


def app_folder(name):
    return folder_in(APP, name)


def arrows(top):
    """{(from, to): [(file, line, include)]} between distinct folders of one layer."""
    found = defaultdict(list)
    for path in sources(top):
        here = path.relative_to(top).parts[0]
        if len(path.relative_to(top).parts) < 2:
            continue
        for number, name in includes(path):
            there = folder_in(top, name)
            if there and there != here:
                found[(here, there)].append((path.relative_to(ROOT), number, name))
    return found


def cycles(edges, nodes):
    """The strongly connected components with more than one folder (Tarjan)."""
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    index, low, stack, on_stack, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                out.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def generated_in_ui(name):
    """Whether an include names a header generated from a ui/*.iface table (ui/main_window.iface gives
    main_window.h in the build tree, so no such file exists in ui/)."""
    header = Path(name)
    return header.suffix == ".h" and (UI / (header.stem + ".iface")).is_file()


# What a window interface table declares: "callback name(kinds)" or "callback name(kinds) -> kind".
CALLBACK = re.compile(r"^callback\s+([a-z0-9_]+)\s*\(")
INSTALL = re.compile(r"(?:\.|->)on_([a-z0-9_]+)\s*\(")
RAISE = re.compile(r"(?:\.|->|::)invoke_([a-z0-9_]+)\b")
# The key handler turns a key into the callback a button of the window raises; it stands where the window
# stands, not on a floor.
RAISES_AS_INPUT = {"keys"}


def window_callbacks():
    names = set()
    for table in sorted(UI.glob("*.iface")):
        for line in table.read_text(encoding="utf-8").splitlines():
            m = CALLBACK.match(line)
            if m:
                names.add(m.group(1))
    return names


def code_lines(path):
    """Each line of a source with its number, leaving out whole-line comments."""
    with path.open(encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text.startswith(("//", "/*", "*")):
                yield number, line


def callback_uses(top, pattern, names):
    """{callback: [(folder, file, line)]} of each install or raise of a window callback under `top`."""
    found = defaultdict(list)
    for path in sources(top):
        parts = path.relative_to(top).parts
        if len(parts) < 2:
            continue
        for number, line in code_lines(path):
            for m in pattern.finditer(line):
                if m.group(1) in names:
                    found[m.group(1)].append((parts[0], path.relative_to(ROOT), number))
    return found


def callback_violations(top, floor):
    """Each raise of a callback whose handler a folder beside or above the raiser's installs:
    (path, line, callback, raiser, installer)."""
    names = window_callbacks()
    installers = {name: sorted({folder for folder, _, _ in uses})
                  for name, uses in callback_uses(top, INSTALL, names).items()}
    bad = []
    for name, uses in sorted(callback_uses(top, RAISE, names).items()):
        for here, path, number in uses:
            if here in RAISES_AS_INPUT or here not in floor:
                continue
            for there in installers.get(name, []):
                if there != here and there in floor and floor[there] >= floor[here]:
                    bad.append((path, number, name, here, there))
    return sorted(bad, key=lambda b: (str(b[0]), b[1], b[4]))


# The members of a screen set (ui/src/screen_set.h), one a screen.
SLOTS = ("window", "dialogs", "live", "player", "guide", "vod", "search", "recordings", "settings", "profiles",
         "playlists")
# `ScreenGuard<X> g(w.x)`, `auto g = ScreenGuard<X>(w.x)`, `[g = ScreenGuard<X>{w.x}]`: a guard of one member.
LOOSE_GUARD = re.compile(r"ScreenGuard<\w+>\s*(?:\w+\s*)?[({]\s*(\w+)\s*(?:\.|->)\s*(" + "|".join(SLOTS) +
                         r")\s*[)}]")
GUARD_DECLARED = re.compile(r"(?:ScreenGuard<\w+>|ScreenSetGuard(?:<[\w\s,]*>)?|WeakScreens(?:<[\w\s,]*>)?|"
                            r"QPointer<MainWindow>|Weak)\s*&?\s*"
                            r"(\w+)\s*[({=;,)]")
GUARD_NAMED = re.compile(r"\b(\w+)\s*=\s*(?:ScreenGuard<|ScreenSetGuard[<(]|WeakScreens[<({]|guard_over<|"
                         r"QPointer<MainWindow>|Weak\()")
GUARD_MADE = re.compile(r"^(?:ScreenGuard<|ScreenSetGuard[<(]|WeakScreens[<({]|guard_over<|QPointer<MainWindow>|Weak\()")
SCREEN_DECLARED = re.compile(r"\b(?:\w*Screens?|MainWindow|ScreenSet<[\w\s,]*>)\s*(?:&|\*)\s*(\w+)\s*[,)=;]")
# `auto& live = w.live;`, `auto* p = &w.player;`: another name for one screen of a set.
SCREEN_ALIAS = re.compile(r"\bauto\s*(?:&|\*)\s*(\w+)\s*=\s*&?\s*(\w+)\s*(?:\.|->)\s*(?:" + "|".join(SLOTS) +
                          r")\s*;")


def guard_tested(guard, body):
    """Where the body first asks whether a guard's screens are alive, or -1: `if (g)`, `!g`, `g && …`,
    `g.here()`, `window_here(g)`, `window_here(g.window_object())`."""
    g = re.escape(guard)
    tests = [rf"\b{g}\s*\.\s*here\s*\(", rf"\bwindow_here\s*\(\s*{g}\b",
             rf"(?:\b(?:if|while)\s*\(|[!;?:]|&&|\|\|)\s*{g}\s*(?:\)|&&|\|\||\?|;)"]
    found = [m.start() for t in tests for m in re.finditer(t, body)]
    return min(found) if found else -1


def guard_used(guard, body):
    """Where the body first reaches the screens behind a guard, or -1."""
    m = re.search(rf"\*\s*{re.escape(guard)}\b|\b{re.escape(guard)}\s*->|\b{re.escape(guard)}\s*\.\s*get\s*\(",
                  body)
    return m.start() if m else -1


# One C++ token at a time: comments, raw strings, strings and character literals (with their prefixes) are
# read whole, so a quote inside one of them, or a digit separator (1'000), never opens another.
TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<line_comment>//(?:\\\n|[^\n])*)
  | (?P<block_comment>/\*.*?(?:\*/|\Z))
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\(.*?(?:\)(?P=delim)"|\Z))
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"?)
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*'?)
  | (?P<number>\.?\d(?:'?[\w.]|[eEpP][+-])*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<punct>.)
""", re.S | re.X)


def tokens(text):
    """(kind, start, end) of each token of a C++ source, white space left out."""
    i, n = 0, len(text)
    while i < n:
        m = TOKEN.match(text, i)
        if m.lastgroup != "space":
            yield m.lastgroup, m.start(), m.end()
        i = m.end()


def blank(piece):
    return "".join(c if c == "\n" else " " for c in piece)


def strip_comments(text):
    """The text with comments and the contents of literals blanked, each offset and line break kept."""
    out, last = [], 0
    for kind, start, end in tokens(text):
        if kind in ("line_comment", "block_comment"):
            out.append(text[last:start] + blank(text[start:end]))
        elif kind in ("raw", "string", "char"):
            quote = '"' if kind != "char" else "'"
            body = text[start:end]
            out.append(text[last:start] + quote + blank(body[1:-1]) + (quote if len(body) > 1 else ""))
        else:
            continue
        last = end
    out.append(text[last:])
    return "".join(out)


def split_top(text):
    """The comma-separated parts of a capture list, commas inside brackets left alone."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    parts.append(text[start:].strip())
    return [p for p in parts if p]


def lambda_body(text, start):
    """The body of the lambda whose capture list ends before `start`: from its first brace to the matching one."""
    depth, i = 0, start
    while i < len(text) and text[i] != "{":
        if text[i] == ";":
            return ""
        i += 1
    begin = i
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[begin:i + 1]
        i += 1
    return text[begin:]


def lambdas(text):
    """(offset, captures, body) of each lambda of a source without comments."""
    for m in re.finditer(r"\[", text):
        i = m.start()
        if text.startswith("[[", i) or (i > 0 and text[i - 1] == "["):
            continue
        before = text[:i].rstrip()
        if before and (before[-1].isalnum() or before[-1] in "_)]>\"'"):
            if not re.search(r"\b(?:return|co_return)$", before):
                continue
        depth, j = 0, i
        while j < len(text):
            if text[j] == "[":
                depth += 1
            elif text[j] == "]":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        after = text[j + 1:].lstrip()
        if not after.startswith(("(", "{", "mutable", "->", "<")):
            continue
        yield i, split_top(text[i + 1:j]), lambda_body(text, j + 1)


# The hand-made guards a handler once held: in app/src a handler reaches screens only through `guarded` or a
# `WeakScreens` (ui/src/screen_set.h), which test the screens and hand the body the set, never the guard.
OLD_GUARDS = {"ScreenGuard": "a ScreenGuard", "ScreenSetGuard": "a ScreenSetGuard", "guard_over": "guard_over",
              "with_main": "with_main"}


def old_guard_forms(top):
    """Each hand-made guard of screens in a source: (path, line, what)."""
    bad = []
    for path in sources(top):
        text = path.read_text(encoding="utf-8", errors="replace")
        words = [(text[s:e], s) for kind, s, e in tokens(text) if kind in ("word", "punct")]
        for i, (word, start) in enumerate(words):
            what = OLD_GUARDS.get(word)
            if word == "QPointer" and [w for w, _ in words[i + 1:i + 3]] in (["<", "MainWindow"], ["<", "const"]):
                rest = [w for w, _ in words[i + 1:i + 4]]
                if "MainWindow" in rest:
                    what = "a QPointer<MainWindow>"
            if what:
                bad.append((path.relative_to(ROOT), text.count("\n", 0, start) + 1,
                            f"{what}, a guard made by hand: build the handler with `guarded` or hold the screens "
                            "in a `WeakScreens`, which hand the body only the screens they test"))
    return bad


def handed_to(text, offset):
    """The function a lambda at `offset` is an argument of (`guarded`, `run`, …), or None."""
    depth, i = 0, offset - 1
    while i >= 0:
        c = text[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return None
                m = re.search(r"(\w+)\s*(?:<[^()]*>)?\s*$", text[:i])
                return m.group(1) if m else None
            depth -= 1
        elif c == ";" and depth == 0:
            return None
        i -= 1
    return None


GUARDED_BODY = {"guarded", "run", "run_off_thread"}


def guard_violations(top):
    """Each handler guard that does not cover what it holds: (path, line, what)."""
    bad = []
    for path in sources(top):
        raw = path.read_text(encoding="utf-8", errors="replace")
        text = strip_comments(raw)
        line_of = lambda offset: text.count("\n", 0, offset) + 1  # noqa: E731
        rel = path.relative_to(ROOT)
        for m in LOOSE_GUARD.finditer(text):
            bad.append((rel, line_of(m.start()), f"a ScreenGuard of `{m.group(1)}.{m.group(2)}`, one screen of a set: "
                                                 "hold one guard over the set the handler uses"))
        guards = set(GUARD_DECLARED.findall(text)) | set(GUARD_NAMED.findall(text))
        screens = set(SCREEN_DECLARED.findall(text))
        screens |= {alias for alias, of in SCREEN_ALIAS.findall(text) if of in screens}
        for offset, captures, body in lambdas(text):
            # A body handed to `guarded` or `run` reaches only the set it is handed: a screen it captures, or
            # names through `[&]` or `[=]`, was not tested.
            if handed_to(text, offset) in GUARDED_BODY:
                # Its own names (the set it is handed, its locals) are not the enclosing function's screens.
                span = text[offset:text.find(body, offset) + len(body)]
                own = set(SCREEN_DECLARED.findall(span)) | set(re.findall(r"\bauto\s*[&*]*\s*(\w+)\s*[=(,)]", span))
                named = {s for s in screens - own if re.search(rf"(?<![.>])\b{s}\b(?!\s*\()", body)}
                reached = sorted({c.lstrip("&").strip() for c in captures if c.lstrip("&").strip() in screens} |
                                 (named if ("&" in captures or "=" in captures) else set()))
                if reached:
                    bad.append((rel, line_of(offset), f"a body handed to `{handed_to(text, offset)}` reaches the "
                                                      f"screens {', '.join(reached)} it was not handed"))
                continue
            held, unguarded = [], []
            for capture in captures:
                name, _, init = capture.partition("=")
                name, init = name.strip(), init.strip()
                bare = name.lstrip("&").strip()
                if (init and (GUARD_MADE.match(init) or init in guards)) or (not init and bare in guards):
                    held.append(bare)
                elif capture == "&" or (not init and bare in screens):
                    unguarded.append(capture)
                elif init and (m := re.fullmatch(r"&?\s*(\w+)(?:\s*(?:\.|->)\s*\w+)?", init)) and m.group(1) in screens:
                    unguarded.append(capture)
            # `[=]` copies whatever screens the body names, unguarded.
            if "=" in captures:
                # A name the body declares itself (a nested guarded body's set) is not copied.
                own = set(SCREEN_DECLARED.findall(body))
                copied = sorted({s for s in screens - own if re.search(rf"\b{s}\b", body)})
                if copied:
                    bad.append((rel, line_of(offset), f"a handler copies the screens {', '.join(copied)} with [=]: "
                                                      "hold one guard over the screens it uses"))
                    continue
            # A guard it only hands on, to a call that tests it itself, it does not use.
            used = [g for g in held if guard_used(g, body) >= 0]
            untested = [g for g in used if not 0 <= guard_tested(g, body) < guard_used(g, body)]
            if len(used) > 1:
                bad.append((rel, line_of(offset), f"a handler uses the screens of the guards {', '.join(used)}: hold "
                                                  "one guard over the screens it uses"))
            elif untested:
                bad.append((rel, line_of(offset), f"a handler uses the screens of the guard {untested[0]} without "
                                                  "testing it first: hand the body to `guarded`"))
            elif held and unguarded:
                bad.append((rel, line_of(offset), f"a handler holds the guard {held[0]} and the screens "
                                                  f"{', '.join(unguarded)} unguarded: hold one guard over the "
                                                  "screens it uses"))
    return sorted(bad, key=lambda b: (str(b[0]), b[1]))


def core_violations():
    bad = []
    for path in sources(CORE):
        for number, name in includes(path):
            top = name.split("/", 1)[0]
            in_core = (CORE / name).is_file() or (path.parent / name).is_file()
            if in_core:
                continue
            if (app_folder(name) or top in ("app", "ui") or (UI / name).exists() or (UI / "src" / name).exists()
                    or generated_in_ui(name)):
                bad.append((path.relative_to(ROOT), number, name))
    return bad


def check_layer(layer, top, quiet):
    """Prints one layer's arrows, cycles and wrong-way includes; whether it keeps its floors."""
    folders = sorted(p.name for p in top.iterdir() if p.is_dir())
    floor = {name: i for i, names in enumerate(read_floors(layer)) for name in names}
    unplaced = [f for f in folders if f not in floor]

    print(f"== {layer}")
    found = arrows(top)
    if not quiet:
        print("== arrows (from -> to: includes)")
        for (a, b), where in sorted(found.items()):
            print(f"{a} -> {b}: {len(where)}")
    print(f"arrows: {len(found)}")

    loops = cycles(found.keys(), folders)
    print("== cycles")
    for component in loops:
        print(f"{len(component)} folders: {' '.join(component)}")
    if not loops:
        print("none")

    upward = []
    for (a, b), where in sorted(found.items()):
        if a in floor and b in floor and floor[b] >= floor[a]:
            upward.extend((a, b, *w) for w in where)
    print(f"== includes up or across the floors ({len(upward)})")
    for a, b, path, number, name in upward:
        where = "above" if floor[b] > floor[a] else "on the same floor"
        print(f"{path}:{number}: {a} includes {name} ({b} is {where})")
    clean = [f for f in folders if f in floor and not any(u[0] == f for u in upward)]
    print(f"clean: {' '.join(clean)}")
    if unplaced:
        print(f"folders in no floor: {' '.join(unplaced)}")

    raised = callback_violations(top, floor) if top == APP else []
    if top == APP:
        print(f"== callbacks raised up or across the floors ({len(raised)})")
    for path, number, name, here, there in raised:
        where = "above" if floor[there] > floor[here] else "on the same floor"
        print(f"{path}:{number}: {here} raises invoke_{name}, whose handler {there} installs ({there} is {where})")
    guarded = guard_violations(top) if top == APP else []
    old = old_guard_forms(top) if top == APP else []
    if top == APP:
        print(f"== guards made by hand ({len(old)})")
    for path, number, what in old:
        print(f"{path}:{number}: {what}")
    if top == APP:
        print(f"== handlers whose guard does not cover their screens ({len(guarded)})")
    for path, number, what in guarded:
        print(f"{path}:{number}: {what}")
    return not (upward or unplaced or loops or raised or guarded or old)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--report", action="store_true", help="print only; always exit 0")
    parser.add_argument("--quiet", action="store_true", help="print only the upward includes and the counts")
    parser.add_argument("--root", help="the checkout to check (default: this one)")
    args = parser.parse_args()
    if args.root:
        set_root(args.root)

    kept = [check_layer(layer, top, args.quiet) for layer, top in (("app/src", APP), ("core/src", CORE))]

    bad_core = core_violations()
    print(f"== core includes of app/ or ui/ ({len(bad_core)})")
    for path, number, name in bad_core:
        print(f"{path}:{number}: includes {name}")

    failed = bool(bad_core) or not all(kept)
    return 0 if args.report or not failed else 1


if __name__ == "__main__":
    sys.exit(main())
