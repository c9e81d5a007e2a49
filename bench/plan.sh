#!/usr/bin/env bash
# Planning a folder of 64,000 files against `find -type f -printf '%s\n'` over the same
# tree, best of three rounds each, warm cache.
# Usage: bench/plan.sh BUILD_DIR [WORK_DIR] [FILE_COUNT]
set -euo pipefail
build="${1:?usage: plan.sh BUILD_DIR [WORK_DIR] [FILE_COUNT]}"
work="${2:-$(mktemp -d)}"
read -r ours items < <("$build/bench/plan_bench" "$work" "${3:-64000}")
best=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  find "$work/plan-tree" -type f -printf '%s\n' > /dev/null
  t=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  best=$(awk -v t="$t" -v b="${best:-1e9}" 'BEGIN { print (t < b ? t : b) }')
done
awk -v ours="$ours" -v find="$best" -v n="$items" 'BEGIN {
  printf "plan of %d files : %.3f s\nfind -type f      : %.3f s\nratio             : %.2f  (plan / find)\n", n, ours, find, ours / find }'
