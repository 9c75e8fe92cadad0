#!/usr/bin/env bash
# Runs a command under a private Xvfb, as `xvfb-run -a -s ARGS command...` does, but lets the server take a
# free display itself (-displayfd): xvfb-run -a chooses one by its lock file, and runs that start together
# can choose the same one ("could not connect to display"). -noreset: the server does not reset when its
# last client leaves, so a program connecting just then does not meet a server closing down.
set -uo pipefail
server_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -a | --auto-servernum) shift ;;
    -s) read -r -a server_args <<<"$2"; shift 2 ;;
    --server-args=*) read -r -a server_args <<<"${1#*=}"; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
work="$(mktemp -d)"
Xvfb -displayfd 3 -nolisten tcp -noreset "${server_args[@]}" 3>"$work/display" 2>"$work/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 600); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then break; fi
  sleep 0.1
done
display="$(tr -d '[:space:]' <"$work/display")"
if [ -z "$display" ]; then
  echo "xvfb_run: Xvfb gave no display within 60 s" >&2
  cat "$work/log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
# A run that fails with its server gone says so: the cause is then the server, not the program.
if [ "$status" -ne 0 ]; then
  if ! kill -0 "$server" 2>/dev/null; then
    echo "xvfb_run: the X server of display :$display ended during the run" >&2
  else
    # What a client could reach, for a run that could not connect to a live server.
    echo "xvfb_run: the X server of display :$display (pid $server) is still running; its sockets:" >&2
    ls -la "/tmp/.X11-unix/X$display" "/tmp/.X$display-lock" >&2 2>&1
    ss -xlp 2>/dev/null | grep -E "X11-unix/X$display( |$)" >&2
  fi
  cat "$work/log" >&2
fi
exit "$status"
