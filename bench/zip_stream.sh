#!/usr/bin/env bash
# ZIP stream throughput: pulling the whole archive of 1,000 files (1 GiB) against reading
# the same files and dropping the bytes.
# Usage: bench/zip_stream.sh BUILD_DIR [WORK_DIR] [FILE_COUNT] [TOTAL_BYTES]
set -euo pipefail
build="${1:?usage: zip_stream.sh BUILD_DIR [WORK_DIR] [FILE_COUNT] [TOTAL_BYTES]}"
work="${2:-$(mktemp -d)}"
"$build/bench/zip_stream_bench" "$work/zip-bench" "${3:-1000}" "${4:-1073741824}"
