#!/usr/bin/env bash
# Configures (once) and builds incrementally. Usage: scripts/build.sh BUILD_DIR [cmake -D options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRYWELL_WERROR="$werror" "$@" >/dev/null
cmake --build "$dir"
