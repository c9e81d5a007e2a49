#!/usr/bin/env bash
# Start-up of the real executable against an independent minimal Qt Widgets program
# (bench/startup_peer.cpp, linked with Qt Widgets only): exec to the window's map and to
# its first paint, watched on the X server, and the idle memory two seconds later. Runs
# under a fresh Xvfb without a window manager, inside a private session bus with a
# keyring (as on a desktop), the model talking to a local test service; ours signed out
# and signed in, each round alternating with the peer. Prints medians and ranges.
# EARLIER_BUILD_DIR, a build of another commit, is started in the same rounds beside ours,
# so that a change's before and after come from one run.
# Usage: bench/startup.sh BUILD_DIR [WORK_DIR] [ROUNDS] [EARLIER_BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: startup.sh BUILD_DIR [WORK_DIR] [ROUNDS] [EARLIER_BUILD_DIR]}" && pwd)"
earlier=()
[ -n "${4:-}" ] && earlier=("$(cd "$4" && pwd)/src/ferrywell")
exec "$root/scripts/with-session-bus.sh" \
  xvfb-run -a -s "-screen 0 1280x800x24" env -u QT_QPA_PLATFORM \
  "$build/bench/startup_bench" "$build/src/ferrywell" "$build/bench/startup_peer" "${3:-10}" "${earlier[@]}"
