#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs what is missing first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"

jobs="$(nproc)"
run_suite() {
  local dir="$1"; shift
  "$root/scripts/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== tests =="
run_suite "$root/build"
echo "== tests with sanitizers =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build-asan" -DFERRYWELL_SANITIZE=ON -DFERRYWELL_BUILD_BENCH=OFF
