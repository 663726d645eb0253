#!/usr/bin/env bash
# Configures build/ and builds one set of its targets, saying what it builds and about how long
# a fresh build of it takes on a small machine:
#   build.sh station   the station program and its ready station directory
#   build.sh all       the station, the tests and the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
  station) ninja_targets=(korvan station_dir); what="the station"; minutes=3 ;;
  all) ninja_targets=(all); what="the station, its tests and benchmarks"; minutes=8 ;;
  *) echo "usage: $0 station|all" >&2; exit 2 ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_WERROR=ON >/dev/null
if ! ninja -C build -n "${ninja_targets[@]}" | grep -q '^ninja: no work to do'; then
  echo "Building $what into build/ (from scratch about $minutes minutes on 2 cores)..." >&2
  started=$SECONDS
  ninja -C build -j"$(nproc)" "${ninja_targets[@]}"
  echo "Built $what in $((SECONDS - started)) s." >&2
fi
