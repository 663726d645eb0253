#!/usr/bin/env bash
# Builds the benchmarks in a Release build (build-release/) and runs them; arguments go to the
# benchmark program, e.g. --benchmark_filter=Detector.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF -DKORVAN_BENCHMARKS=ON
cmake --build build-release -j2 --target korvan_bench
exec build-release/benchmarks/korvan_bench "$@"
