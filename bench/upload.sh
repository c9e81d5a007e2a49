#!/usr/bin/env bash
# Upload speed and memory: our uploader against curl -T sending the same bytes (one
# 1 GiB file, then 1,000 files zipped on the fly) to the same local test service.
# Usage: bench/upload.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]
set -euo pipefail
build="${1:?usage: upload.sh BUILD_DIR [WORK_DIR] [SIZE_MIB] [ROUNDS]}"
work="${2:-}"
size="${3:-1024}"
rounds="${4:-3}"
command -v curl >/dev/null || { echo "upload.sh: curl is needed as the peer" >&2; exit 1; }
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
"$build/bench/upload_bench" "$work" "$size" "$rounds"
