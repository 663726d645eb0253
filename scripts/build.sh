#!/usr/bin/env bash
# Configures build/ and builds one set of its targets, saying what it builds and about how long
# a fresh build of it takes on a small machine:
#   build.sh station   the station program and its ready station directory
#   build.sh all       the station, the tests and the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
  station) targets=(korvan station_dir); made=build/korvan; what="the station"; minutes=2 ;;
  all) targets=(all); made=build/tests/korvan_core_tests; what="the station, its tests and benchmarks"; minutes=8 ;;
  *) echo "usage: $0 station|all" >&2; exit 2 ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_WERROR=ON >/dev/null
started=$SECONDS
if [ ! -x "$made" ]; then
  echo "Building $what into build/ (from scratch about $minutes minutes on 2 cores)..." >&2
  ninja -C build -j"$(nproc)" "${targets[@]}"
  echo "Built $what in $((SECONDS - started)) s." >&2
  exit 0
fi
# An existing build is brought up to date quietly; a failure shows the whole output.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! ninja -C build -j"$(nproc)" "${targets[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
if grep -q 'Linking' "$log"; then
  echo "Rebuilt what changed in $what in $((SECONDS - started)) s." >&2
fi
