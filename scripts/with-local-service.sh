#!/usr/bin/env bash
# Starts the local test service, runs a command with FERRYWELL_SERVICE_URL pointing at it,
# stops the service and exits with the command's status.
# Usage: with-local-service.sh BUILD_DIR [service flags...] -- command [args...]
set -euo pipefail
build="$1"; shift
service_flags=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do service_flags+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift

fifo="$(mktemp -u)"
mkfifo "$fifo"
"$build/tools/local-service/ferrywell-local-service" "${service_flags[@]}" >"$fifo" &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; rm -f "$fifo"' EXIT
exec 3<"$fifo"
read -r -t 30 url <&3 || { echo "the local test service did not start" >&2; exit 1; }
echo "local test service: $url"
status=0
FERRYWELL_SERVICE_URL="$url" "$@" || status=$?
exit "$status"
