#!/usr/bin/env bash
# Choosing many files in the file dialog: Ctrl+A and Return for 1,000 files beside 16,000,
# inside a private session bus on the offscreen platform.
# Usage: bench/file_dialog.sh BUILD_DIR [WORK_DIR] [SMALL] [LARGE] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: file_dialog.sh BUILD_DIR [WORK_DIR] [SMALL] [LARGE] [ROUNDS]}"
work="${2:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$root/scripts/with-session-bus.sh" "$build/bench/file_dialog_bench" "$work" "${3:-1000}" "${4:-16000}" "${5:-3}"
