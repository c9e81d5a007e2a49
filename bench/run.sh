#!/usr/bin/env bash
# Runs every benchmark and prints its figures next to a peer's (curl, raw read+CRC).
# Usage: bench/run.sh [WORK_DIR]   (WORK_DIR holds the generated files; default: a temp dir)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
CI= "$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DFERRYWELL_BUILD_TESTS=OFF
if [ -n "${1:-}" ]; then
  work="$1"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
for script in zip_stream upload download; do
  if [ -x "$root/bench/$script.sh" ]; then
    echo "== $script =="
    "$root/bench/$script.sh" "$root/build-bench" "$work"
  fi
done
