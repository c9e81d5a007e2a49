#!/usr/bin/env bash
# Download speed: our downloader against curl on the same 1 GiB transfer of the local
# test service, then the resume of its last 10%.
# Usage: bench/download.sh BUILD_DIR [WORK_DIR] [SIZE_MIB]
set -euo pipefail
build="${1:?usage: download.sh BUILD_DIR [WORK_DIR] [SIZE_MIB]}"
work="${2:-$(mktemp -d)}"
size="${3:-1024}"
command -v curl >/dev/null || { echo "download.sh: curl is needed as the peer" >&2; exit 1; }
mkdir -p "$work"
"$build/bench/download_bench" "$work" "$size"
