#!/usr/bin/env bash
# Unzipping an archive of 1000 small files, synced before the archive goes, next to
# Info-ZIP's unzip of it alone and followed by a sync of the file system.
# Usage: bench/unzip.sh BUILD_DIR [WORK_DIR] [FILES]
set -euo pipefail
build="${1:?usage: unzip.sh BUILD_DIR [WORK_DIR] [FILES]}"
work="${2:-$(mktemp -d)}"
files="${3:-1000}"
mkdir -p "$work"
"$build/bench/unzip_bench" "$work" "$files"
