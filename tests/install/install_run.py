#!/usr/bin/env python3
"""Installs the program as a desktop program would be installed and starts the installed copy.

`cmake --install --strip` into a staging folder (DESTDIR): the program, its desktop entry, icon and AppStream
metadata in their XDG places, the entry and the metadata checked by desktop-file-validate and appstreamcli.
The installed program then starts under Xvfb on the demo provider, with the build and source folders
hidden from it (each covered by an empty tmpfs in a mount namespace of its own), and must draw its first
frame, play the first channel and write its "open at login" entry naming the installed program. Last, CPack
makes the Debian package, whose dependencies must hold the packages scripts/packages.txt marks for run time.

Run under Xvfb (the ctest entry does it):
  xvfb_run.sh python3 install_run.py --build BUILD --source SOURCE --provider korvante-demo-provider --media M
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "atspi"))
from atspi_tree import free_port, own_home, wait_for_port  # noqa: E402  (the demo provider's port, as the screens' checks find it)

APP_ID = "app.korvante.Korvante"


def run(*cmd, env=None, cwd=None):
    done = subprocess.run(cmd, env=env, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def desktop_value(path, key):
    for line in open(path, encoding="utf-8"):
        if line.startswith(key + "="):
            return line.rstrip("\n").split("=", 1)[1]
    return None


def check_tree(stage, prefix):
    """The installed files in their places; returns the installed program's path."""
    root = stage + prefix
    program = os.path.join(root, "bin", "korvante")
    entry = os.path.join(root, "share", "applications", APP_ID + ".desktop")
    metainfo = os.path.join(root, "share", "metainfo", APP_ID + ".metainfo.xml")
    icon = os.path.join(root, "share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
    for path in (program, entry, metainfo, icon):
        if not os.path.isfile(path):
            sys.exit(f"cmake --install left no {os.path.relpath(path, stage)} in the staging folder")
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is not executable")
    run("desktop-file-validate", entry)
    run("appstreamcli", "validate", "--no-net", metainfo)
    if desktop_value(entry, "Icon") != APP_ID:
        sys.exit(f"the desktop entry's Icon is {desktop_value(entry, 'Icon')!r}, not the installed icon {APP_ID}")
    if desktop_value(entry, "Exec") != "korvante":
        sys.exit(f"the desktop entry's Exec is {desktop_value(entry, 'Exec')!r}, not the installed program")
    return program


def check_no_build_paths(program, build, source):
    """The installed program carries no search path into the build or source folder, nor any path of
    theirs at all (a QML import folder, a font or a resource read from the tree)."""
    data = open(program, "rb").read()
    for folder in (build, source):
        if (folder + "/").encode() in data:
            sys.exit(f"the installed program holds a path into {folder}")
    dynamic = run("readelf", "-d", program)
    for line in dynamic.splitlines():
        if "RPATH" in line or "RUNPATH" in line:
            for folder in (build, source):
                if folder in line:
                    sys.exit(f"the installed program still searches the build tree: {line.strip()}")


class Lines:
    def __init__(self, stream):
        self.seen = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            print(line, flush=True)
            with self.cond:
                self.seen.append(line)
                self.cond.notify_all()

    def wait_for(self, pattern, seconds):
        deadline = time.monotonic() + seconds
        with self.cond:
            while True:
                if any(pattern.search(line) for line in self.seen):
                    return True
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)


def hidden_folders_command(folders, command):
    """`command` in a mount namespace where each of `folders` is an empty tmpfs; None when this machine
    makes no mount namespace."""
    # The deeper folder first: a build folder inside the source folder is covered before its parent.
    mounts = " && ".join(f"mount -t tmpfs korvante-hidden '{f}'" for f in sorted(folders, key=len, reverse=True))
    for unshare in (["unshare", "-m"], ["unshare", "-r", "-m"]):
        if subprocess.run([*unshare, "true"], capture_output=True).returncode == 0:
            return [*unshare, "sh", "-c", f'{mounts} && exec "$@"', "sh", *command]
    return None


def start_installed(program, work, port, build, source, timeout):
    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_LIBRARY_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH", "QT_PLUGIN_PATH")}
    env.update(own_home(work))
    env.update({
        "KR_DATA_DIR": os.path.join(work, "data"),
        "KR_SECRETS": "memory",
        "KR_NO_SPLASH": "1",
        "KR_MUTE": "1",
        "KR_TIMING": "1",
        "QT_QPA_PLATFORM": "xcb",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "KR_XTREAM": f"http://127.0.0.1:{port}",
        "KR_USER": "demo",
        "KR_PASS": "demo",
        # The scripted steps run in a test run only, one that names a snapshot (here one never written).
        "KR_SNAPSHOT": "/nonexistent/korvante-install.png",
        "KR_SNAPSHOT_AFTER": "900",
        "KR_TEST_STEPS": "until:channels;channel:0;until:picture;aptoggle:open_at_login;state",
    })
    command = hidden_folders_command([build, source], [program])
    if command is None:
        print("this machine makes no mount namespace: the build and source folders stay visible to the run")
        command = [program]
    proc = subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = Lines(proc.stdout)
    try:
        for what, pattern in (("its first frame", r"^timing: first frame "),
                              ("the first channel's picture", r"^until: the video's picture in the window"),
                              ("the open-at-login notice", r"^state: .*KORVANTE will open when you log in")):
            if not lines.wait_for(re.compile(pattern), timeout):
                sys.exit(f"the installed program did not reach {what} within {timeout:.0f} s")
        given_up = [line for line in lines.seen if ": gave up after " in line]
        if given_up:
            sys.exit("a scripted wait gave up:\n" + "\n".join(given_up))
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
    entry = os.path.join(work, "config", "autostart", "korvante.desktop")
    if not os.path.isfile(entry):
        sys.exit("the installed program wrote no autostart entry")
    run("desktop-file-validate", entry)
    exec_value = desktop_value(entry, "Exec")
    if exec_value != f'"{program}"':
        sys.exit(f"the autostart entry's Exec is {exec_value!r}, not the installed program {program}")


def marked_packages(source, mark):
    names = []
    for line in open(os.path.join(source, "scripts", "packages.txt"), encoding="utf-8"):
        m = re.match(r"\s*([a-z0-9][a-z0-9.+-]*)\s*#\s*" + mark + ":", line)
        if m:
            names.append(m.group(1))
    return names


def check_debian_package(build, source, work):
    out = os.path.join(work, "deb")
    run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        sys.exit(f"cpack made {debs or 'no package'} in {out}")
    deb = os.path.join(out, debs[0])
    fields = {key: run("dpkg-deb", "-f", deb, key).strip() for key in ("Package", "Depends", "Recommends")}
    depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",")}
    missing = [p for p in marked_packages(source, "run") if p not in depends]
    if missing:
        sys.exit(f"the package's Depends lacks {', '.join(missing)}: {fields['Depends']}")
    # The linked libraries come through dpkg-shlibdeps.
    for library in ("libmpv2", "libqt6quick6", "libsqlite3-0", "libsecret-1-0"):
        if library not in depends:
            sys.exit(f"the package's Depends lacks the linked {library}: {fields['Depends']}")
    recommends = {d.strip().split(" ")[0] for d in fields["Recommends"].split(",")}
    if not set(marked_packages(source, "recommends")) <= recommends:
        sys.exit(f"the package's Recommends is {fields['Recommends']!r}")
    listing = run("dpkg-deb", "-c", deb)
    for path in ("./usr/bin/korvante", f"./usr/share/applications/{APP_ID}.desktop",
                 f"./usr/share/metainfo/{APP_ID}.metainfo.xml", f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"):
        if not re.search(r"\s" + re.escape(path) + r"$", listing, re.M):
            sys.exit(f"the package holds no {path}:\n{listing}")
    print(f"{debs[0]}: Depends: {fields['Depends']}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--provider", required=True)
    ap.add_argument("--media", required=True)
    ap.add_argument("--timeout", type=float, default=180)
    args = ap.parse_args()
    build, source = os.path.realpath(args.build), os.path.realpath(args.source)
    work = tempfile.mkdtemp(prefix="korvante-install-")
    provider = None
    try:
        stage = os.path.join(work, "stage")
        prefix = run("cmake", "-L", "-N", build).split("CMAKE_INSTALL_PREFIX:PATH=", 1)[1].splitlines()[0]
        # Stripped, as the package is: debug information names the source files, which is no run-time need.
        run("cmake", "--install", build, "--strip", env={**os.environ, "DESTDIR": stage})
        program = check_tree(stage, prefix)
        check_no_build_paths(program, build, source)
        print(f"installed into {stage}{prefix}: program, desktop entry, icon and AppStream metadata valid")

        port = free_port()
        provider = subprocess.Popen([args.provider, "--media", args.media, "--port", str(port), "--user", "demo",
                                     "--pass", "demo"], stdout=subprocess.DEVNULL)
        if not wait_for_port(port, 120):
            sys.exit("the demo provider did not start")
        start_installed(program, work, port, build, source, args.timeout)
        print("the installed program drew its first frame, played a channel and wrote its autostart entry")

        check_debian_package(build, source, work)
        return 0
    finally:
        if provider is not None and provider.poll() is None:
            provider.terminate()
            provider.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
