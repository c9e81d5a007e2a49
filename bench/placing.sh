#!/usr/bin/env bash
# The window from a copied download's name to its placed mark, 200 MiB onto /dev/shm,
# with the mark written after placing returned and as soon as the file has its name.
# Usage: bench/placing.sh BUILD_DIR [WORK_DIR] [SIZE_MIB]
set -euo pipefail
build="${1:?usage: placing.sh BUILD_DIR [WORK_DIR] [SIZE_MIB]}"
work="${2:-$(mktemp -d)}"
size="${3:-200}"
mkdir -p "$work"
"$build/bench/placing_bench" "$work" "$size"
