#!/usr/bin/env bash
# Renders every window, panel and view state, light and dark, into PNG files: runs the
# Gallery* test cases of every test program offscreen with FERRYWELL_SCREENSHOT_DIR set.
# Then takes pictures of the real application driven through its main flows under Xvfb
# with a window manager (scripts/real-app-screenshots.sh, into OUTPUT_DIR/real-app).
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default: build/screenshots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERRYWELL_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshots}")"
"$root/scripts/setup-deps.sh"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRYWELL_WERROR="$werror" >/dev/null
# Every program that builds shows its views, even when another one does not build.
cmake --build "$build" -- -k 0 || echo "warning: some programs did not build; their screenshots are missing" >&2
mkdir -p "$out"
export FERRYWELL_SCREENSHOT_DIR="$out" FERRYWELL_BINARY_DIR="$build" QT_QPA_PLATFORM=offscreen
status=0
for program in "$build"/tests/*_tests "$build"/tests/*/*_tests; do
  [ -x "$program" ] || continue
  # Only programs that have gallery cases; each runs in a private desktop session.
  "$program" --gtest_list_tests --gtest_filter='Gallery*:*Gallery*' 2>/dev/null | grep -q '^ ' || continue
  echo "== $(basename "$program")"
  "$root/scripts/with-session-bus.sh" "$program" --gtest_filter='Gallery*:*Gallery*' --gtest_brief=1 || status=1
done
echo "$(find "$out" -maxdepth 1 -name '*.png' | wc -l) screenshots in $out"
FERRYWELL_BUILD_DIR="$build" "$root/scripts/real-app-screenshots.sh" "$out/real-app" || status=1
exit "$status"
