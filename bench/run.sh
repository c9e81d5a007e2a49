#!/usr/bin/env bash
# Runs every benchmark (each bench/*.sh but this one) and prints its figures next to a
# peer's (curl, find, plain reads, a minimal program).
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
for script in "$root"/bench/*.sh; do
  name="$(basename "$script" .sh)"
  [ "$name" = run ] && continue
  echo "== $name =="
  bash "$script" "$root/build-bench" "$work"
done
