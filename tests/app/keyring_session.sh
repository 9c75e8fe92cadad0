#!/usr/bin/env bash
# Runs the given command inside a private D-Bus session with an unlocked keyring, so that the credential
# store is tested against the real Secret Service without touching the user's keyring.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  printf "test-unlock" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  export KR_KEYRING_SESSION=1
  exec "$@"' keyring "$@"
