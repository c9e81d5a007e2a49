#!/usr/bin/env bash
# Tab switches of the main window with a history at its cap (300 entries) and an inbox of
# 100 items, beside pages of plain Qt rows of the same texts: under Xvfb, inside a private
# session bus, the model talking to a local test service.
# Usage: bench/ui.sh BUILD_DIR [WORK_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: ui.sh BUILD_DIR [WORK_DIR] [ROUNDS]}"
exec "$root/scripts/with-session-bus.sh" \
  xvfb-run -a -s "-screen 0 1280x800x24" env -u QT_QPA_PLATFORM "$build/bench/ui_bench" "${3:-10}"
