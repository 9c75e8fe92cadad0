#!/usr/bin/env bash
# Runs the multicast DNS and hostile-network sync tests inside a private network and mount namespace of its own: loopback only,
# a private D-Bus bus, an avahi daemon on lo, and python3-zeroconf as an independent "phone".
# Usage: mdns_namespace.sh <korvante_core_tests>. It enters its namespaces itself (as root, or as a user
# through a user namespace) and exits with 77, a skip, where neither is allowed.
set -euo pipefail
tests="$1"
if [ -z "${KR_IN_SYNC_NAMESPACE:-}" ]; then
  export KR_IN_SYNC_NAMESPACE=1
  if unshare -n -m true 2>/dev/null; then exec unshare -n -m "$0" "$@"; fi
  if unshare -r -n -m true 2>/dev/null; then exec unshare -r -n -m "$0" "$@"; fi
  echo "mdns_namespace.sh: no private network namespace can be made here; skipped" >&2
  exit 77
fi
if [ "$(readlink /proc/self/ns/net)" = "$(readlink /proc/1/ns/net 2>/dev/null || echo none)" ]; then
  echo "mdns_namespace.sh: refusing to run outside a private network namespace" >&2
  exit 1
fi
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  umount /run/avahi-daemon 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo

cat >"$work/bus.conf" <<CONF
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done

cat >"$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon
avahi-daemon --file="$work/avahi.conf" --no-chroot --no-drop-root --no-rlimits --no-proc-title >"$work/avahi.log" 2>&1 &
pids+=($!)
up=""
for _ in $(seq 100); do
  if dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Avahi 2>/dev/null | grep -q "boolean true"; then
    up=1
    break
  fi
  sleep 0.1
done
if [ -z "$up" ]; then
  cat "$work/avahi.log" >&2
  echo "mdns_namespace.sh: the avahi daemon did not come up" >&2
  exit 1
fi

# The "phone": an announcement made by another mDNS stack, for 30 seconds at most.
/usr/bin/python3 - <<'PY' &
import socket, time
from zeroconf import ServiceInfo, Zeroconf, IPVersion
zc = Zeroconf(interfaces=["127.0.0.1"], ip_version=IPVersion.V4Only)
info = ServiceInfo("_korvante._tcp.local.", "Phone of the test._korvante._tcp.local.",
                   addresses=[socket.inet_aton("127.0.0.1")], port=9,
                   properties={"id": "phone-0001", "v": "1"}, server="phone-test.local.")
zc.register_service(info)
time.sleep(30)
zc.unregister_service(info)
zc.close()
PY
pids+=($!)

KR_SYNC_NAMESPACE=1 "$tests" --gtest_filter='SyncMdnsNamespace.*'
# After those: the phone above announces for 30 seconds only.
KR_SYNC_NAMESPACE=1 "$tests" --gtest_filter='SyncHostileNetwork.*'
