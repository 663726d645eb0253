#!/usr/bin/env bash
# Builds and runs the test suite; --sanitize runs it in an address and undefined-behaviour
# sanitizer build (build-asan/) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON -DKORVAN_BENCHMARKS=OFF -DKORVAN_WERROR=ON)
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir" -j2
cd "$dir"
ctest --output-on-failure -j2 --timeout 300
