#!/usr/bin/env bash
# Start-up time to the first paint of the main window and idle memory, against a minimal
# Qt Widgets window of the same size: under Xvfb, inside a private session bus (with a
# keyring, as on a desktop), the model talking to a local test service.
# Usage: bench/startup.sh BUILD_DIR [WORK_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: startup.sh BUILD_DIR [WORK_DIR] [RUNS]}"
exec "$root/scripts/with-session-bus.sh" \
  xvfb-run -a -s "-screen 0 1280x800x24" env -u QT_QPA_PLATFORM "$build/bench/startup_bench" "${3:-10}"
