#!/bin/sh
# Runs a command on the X display of $DISPLAY with the openbox window manager, which gives
# the keyboard to a window as it maps and back to the window under a dialog that closes,
# as a desktop does. Exits with the command's status.
set -eu
dir="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-wm.XXXXXX")"
openbox --startup "touch '$dir/started'" >"$dir/openbox.log" 2>&1 &
wm=$!
i=0
# A window mapped before the manager is done starting may stay unmapped.
while [ ! -e "$dir/started" ] && [ "$i" -lt 600 ]; do
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
  i=$((i + 1))
done
if [ ! -e "$dir/started" ]; then
  echo "the window manager (openbox) did not start:" >&2
  cat "$dir/openbox.log" >&2
  kill "$wm" 2>/dev/null || true
  rm -rf "$dir"
  exit 1
fi
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
rm -rf "$dir"
exit "$status"
