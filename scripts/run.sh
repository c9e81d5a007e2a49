#!/usr/bin/env bash
# The main job: builds the application and the local test service (only those two),
# starts the service on loopback and runs Ferrywell pointed at it. On a machine without a
# display it says so and runs the online self-test against the service instead (a whole
# anonymous send, receive and delete). Installs what is missing first. Extra arguments go
# to the application (or to the self-test: a base folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/setup-deps.sh"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRYWELL_WERROR="$werror" >/dev/null
cmake --build "$build" --target ferrywell ferrywell-local-service

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): running the online self-test instead."
  echo "To see the window on a headless machine: xvfb-run -a scripts/run.sh"
  exec "$root/scripts/with-local-service.sh" "$build" -- "$build/src/ferrywell" --selftest "$@"
fi
exec "$root/scripts/with-local-service.sh" "$build" -- "$build/src/ferrywell" "$@"
