#!/usr/bin/env bash
# The window thread under load: worst lateness of a 10 ms main-thread timer during a
# 1 GiB send and a 1 GiB download through the application model, next to the same send
# and download by the engine alone, with each side's peak memory.
# Usage: bench/model.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]
set -euo pipefail
build="${1:?usage: model.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]}"
work="${2:-}"
size="${3:-1024}"
rounds="${4:-3}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
"$build/bench/model_bench" "$work" "$size" "$rounds"
