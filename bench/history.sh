#!/usr/bin/env bash
# Reading a history file at start: a sound one beside damaged ones of the same size in
# the shapes that cost recovery most (empty objects, deep nesting, "{" inside strings),
# with Qt's own parse of the sound file as the peer. Best of a few rounds each.
# Usage: bench/history.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]
set -euo pipefail
build="${1:?usage: history.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]}"
"$build/bench/history_bench" "${3:-4}" "${4:-3}"
