#!/usr/bin/env bash
# Runs a command inside a private desktop session of its own, so that tests of the desktop
# layers talk to real peers and never to the user's desktop:
#   - a fresh session bus (dbus-run-session),
#   - an unlocked GNOME keyring serving the Secret Service on it,
#   - a second private bus standing for the system bus (DBUS_SYSTEM_BUS_ADDRESS),
#   - temporary HOME and XDG folders, offscreen Qt, no display.
# Exits with the command's status.
# Usage: with-session-bus.sh command [args...]
set -euo pipefail

if [ -z "${FERRYWELL_PRIVATE_SESSION:-}" ]; then
  export FERRYWELL_PRIVATE_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

root="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-session.XXXXXX")"
keyring_pid=""
system_bus_pid=""
cleanup() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null && wait "$keyring_pid" 2>/dev/null
  [ -n "$system_bus_pid" ] && kill "$system_bus_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT

export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_STATE_HOME="$root/state"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The services the bus starts on demand get these folders too: otherwise the accessibility
# bus of every session on the machine would listen on one socket in the user's cache
# folder, each new one taking it from the sessions before.
dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME \
  XDG_RUNTIME_DIR
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
export QT_QPA_PLATFORM=offscreen

has_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

# The keyring is created and unlocked with a password on stdin: an empty one would ask
# for it through a prompt, which fails without a display.
printf 'ferrywell-test-password' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/keyring.env" 2>"$root/keyring.log" &
keyring_pid=$!
# A loaded machine (CI runs many sessions at once) can take seconds to start it.
for _ in $(seq 1 600); do
  has_owner org.freedesktop.secrets && break
  kill -0 "$keyring_pid" 2>/dev/null || break
  sleep 0.05
done
if ! has_owner org.freedesktop.secrets; then
  echo "the keyring did not start:" >&2
  cat "$root/keyring.log" >&2
  exit 1
fi
while IFS='=' read -r name value; do
  [ -n "$name" ] && export "$name=$value"
done <"$root/keyring.env"

# A bus of our own in place of the system bus, where tests register a fake logind.
cat >"$root/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$root/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$root/system-bus.conf" --nofork --nopidfile --nosyslog 2>"$root/system-bus.log" &
system_bus_pid=$!
for _ in $(seq 1 100); do
  [ -S "$root/system-bus" ] && break
  sleep 0.05
done
if [ ! -S "$root/system-bus" ]; then
  echo "the private system bus did not start:" >&2
  cat "$root/system-bus.log" >&2
  exit 1
fi
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/system-bus"

status=0
"$@" || status=$?
exit "$status"
