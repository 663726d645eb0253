#!/usr/bin/env bash
# Starts a station in the ready station directory build/station. Arguments go to korvan,
# e.g. "/c 0" for camera 0. Without a display the station runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/korvan ] || scripts/setup.sh
cmake --build build -j2 >/dev/null
cd build/station
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "No display found: starting the station headless (stop it with Ctrl+C)." >&2
  exec ../korvan --headless "$@"
fi
exec ../korvan "$@"
