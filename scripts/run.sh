#!/usr/bin/env bash
# The main job: builds Ferrywell, starts the local test service on loopback and runs the
# online self-test against it (a whole anonymous send, receive and delete). Installs what
# is missing first. Extra arguments go to the self-test (a base folder, for instance).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/scripts/with-local-service.sh" "$root/build" -- "$root/build/src/ferrywell" --selftest "$@"
