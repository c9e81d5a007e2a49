#!/usr/bin/env bash
# What one relative time label costs, from near moments to the farthest a date reaches,
# beside Qt writing the same moment as a date.
# Usage: bench/relative_time.sh BUILD_DIR [WORK_DIR] [LABELS]
set -euo pipefail
build="${1:?usage: relative_time.sh BUILD_DIR [WORK_DIR] [LABELS]}"
"$build/bench/relative_time_bench" "${3:-2000}"
