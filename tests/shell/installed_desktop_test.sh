#!/usr/bin/env bash
# The install as a user makes it: `cmake --install --prefix` into a temporary prefix other
# than the configured one, then
#   - the desktop's own validators on the installed entry and metainfo,
#   - the tray's icon names in the installed theme,
#   - a start the way a launcher makes it for a DBusActivatable entry: a private session
#     bus whose service folder is the prefix's share/dbus-1/services, a call of
#     org.freedesktop.Application.Activate, and the installed executable owning the name,
#   - then a panel's watcher that comes after the application: the item registers, and
#     its icon name is one the installed theme has.
# Exits 77 (skipped) only when one of the desktop's tools is not installed at all.
# Usage: installed_desktop_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source_dir="$2"

for tool in desktop-file-validate appstreamcli dbus-daemon gdbus python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup-deps.sh installs desktop-file-utils, appstream, dbus and libglib2.0-bin)"
    exit 77
  fi
done

root="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-install.XXXXXX")"
bus_pid=""
watcher_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits for a condition with a generous bound: the event is asserted, not its speed.
wait_for() {
  for _ in $(seq 1 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

prefix="$root/prefix"
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[ "$prefix" != "$configured" ] || fail "the test prefix is the configured one"
cmake --install "$build" --prefix "$prefix" --strip >"$root/install.log" || { cat "$root/install.log"; fail "install"; }
share="$prefix/share"

echo "== the D-Bus service names the installed executable"
service="$share/dbus-1/services/com.quorvex.ferrywell.desktop.service"
cat "$service"
grep -qxF "Exec=$prefix/bin/ferrywell --gapplication-service" "$service" || fail "Exec of $service"

echo "== desktop-file-validate"
desktop-file-validate "$share/applications/com.quorvex.ferrywell.desktop.desktop" || fail "desktop entry"

echo "== appstreamcli validate --no-net"
metainfo="$share/metainfo/com.quorvex.ferrywell.desktop.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "metainfo"
version="$("$prefix/bin/ferrywell" --version)"
grep -qF "<release version=\"${version#ferrywell }\"" "$metainfo" || fail "the release is not version ${version#ferrywell }"

echo "== the tray's icons in the installed theme"
for icon in "$source_dir"/data/icons/*.svg; do
  [ -f "$share/icons/hicolor/scalable/status/$(basename "$icon")" ] || fail "$(basename "$icon") not installed"
done

echo "== D-Bus activation on a private session bus"
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state"
mkdir -m 0700 "$root/runtime"
cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$root/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$share/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# What the bus starts inherits the bus's environment: a fresh user, no display, no
# service to reach, no notifications.
(
  export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
         XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
         QT_QPA_PLATFORM=offscreen FERRYWELL_SERVICE_URL=http://127.0.0.1:9 FERRYWELL_NO_NOTIFICATIONS=1
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  exec dbus-daemon --config-file="$root/bus.conf" --nofork --nopidfile --nosyslog
) 2>"$root/bus.log" &
bus_pid=$!
wait_for '[ -S "$root/bus" ]' || { cat "$root/bus.log"; fail "the private bus did not start"; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/bus"

gdbus call --session --timeout 120 --dest com.quorvex.ferrywell.desktop \
  --object-path /com/quorvex/ferrywell/desktop --method org.freedesktop.Application.Activate "{}" \
  || { cat "$root/bus.log"; fail "Activate"; }
app_pid="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID com.quorvex.ferrywell.desktop |
  sed -E 's/^\(uint32 ([0-9]+),\)$/\1/')"
[ -n "$app_pid" ] || fail "nobody owns com.quorvex.ferrywell.desktop"
owner="$(readlink "/proc/$app_pid/exe")"
echo "com.quorvex.ferrywell.desktop is owned by $owner (pid $app_pid)"
[ "$owner" = "$prefix/bin/ferrywell" ] || fail "the owner is $owner, not the installed executable"

echo "== a panel's watcher after the application"
"$build/tests/desktop_peers/ferrywell-fake-status-notifier-watcher" >"$root/watcher.out" 2>&1 &
watcher_pid=$!
items() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method com.quorvex.ferrywell.test.StatusNotifierWatcher.Items 2>/dev/null |
    python3 -c 'import ast, sys; print(ast.literal_eval(sys.stdin.read())[0])'
}
wait_for 'items | python3 -c "import json, sys; sys.exit(0 if any(i[\"reads\"] for i in json.load(sys.stdin)) else 1)"' \
  || { cat "$root/watcher.out"; fail "the item did not register with the watcher"; }
read -r icon_name theme_path < <(items | python3 -c '
import json, sys
item = json.load(sys.stdin)[0]["properties"]
print("Title:", item["Title"], "| IconName:", item["IconName"], "| IconThemePath:", item["IconThemePath"],
      "| IconPixmap sizes:", [p["width"] for p in item["IconPixmap"]], file=sys.stderr)
print(item["IconName"], item["IconThemePath"])')
[ -f "$share/icons/hicolor/scalable/status/$icon_name.svg" ] || fail "$icon_name is not in the installed theme"
# A panel that does not search this prefix finds the icons through the item's theme path.
[ "$theme_path" = "$share/icons" ] || fail "IconThemePath is $theme_path, not $share/icons"

kill "$app_pid"
wait_for '! kill -0 "$app_pid" 2>/dev/null' || fail "the application did not end on SIGTERM"
app_pid=""
echo "OK"
