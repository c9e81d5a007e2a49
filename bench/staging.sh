#!/usr/bin/env bash
# Staging many files at once, as a file manager's "Open With" on a large selection does:
# 1,000 files beside 16,000, from the call to the first paint of the main window, inside
# a private session bus on the offscreen platform; then the time to scroll the staged list
# to its end, for both lengths side by side.
# Usage: bench/staging.sh BUILD_DIR [WORK_DIR] [SMALL] [LARGE] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: staging.sh BUILD_DIR [WORK_DIR] [SMALL] [LARGE] [ROUNDS]}"
work="${2:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
"$root/scripts/with-session-bus.sh" "$build/bench/staging_bench" "$work" "${3:-1000}" "${4:-16000}" "${5:-3}"
