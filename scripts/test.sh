#!/usr/bin/env bash
# Builds and runs the test suite; --sanitize runs it in an address and undefined-behaviour
# sanitizer build (build-asan/) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh scripts/packages.txt scripts/test-packages.txt
dir=build
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON -DKORVAN_BENCHMARKS=OFF \
        -DKORVAN_WERROR=ON
  echo "Building the sanitizer build into $dir/ (from scratch about 20 minutes on 2 cores)..." >&2
  cmake --build "$dir" -j"$(nproc)"
else
  scripts/build.sh all
fi
cd "$dir"
ctest --output-on-failure -j2 --timeout 300
