#!/usr/bin/env bash
# Configures build/ and builds one set of its targets, saying what it builds and about how long
# a fresh build of it takes on a small machine:
#   build.sh station   the station program and its ready station directory
#   build.sh all       the station, the tests and the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
  station) programs=(korvan); what="the station"; minutes=2 ;;
  all) programs=(all); what="the station, its tests and benchmarks"; minutes=8 ;;
  *) echo "usage: $0 station|all" >&2; exit 2 ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_WERROR=ON >/dev/null
# The station directory is brought up to date every time, silently; the programs only when
# something of theirs changed.
if ninja -C build -n "${programs[@]}" | grep -v 'Re-checking globbed directories' | grep -q '^\['; then
  if [ -x build/korvan ]; then
    echo "Building what changed in $what..." >&2
  else
    echo "Building $what into build/ (from scratch about $minutes minutes on 2 cores)..." >&2
  fi
  started=$SECONDS
  ninja -C build -j"$(nproc)" "${programs[@]}"
  echo "Built $what in $((SECONDS - started)) s." >&2
fi
ninja -C build station_dir >/dev/null
