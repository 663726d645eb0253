#!/usr/bin/env bash
# Installs the Debian packages the station needs and builds the station into build/. The tests
# and benchmarks (and the packages only they need) come later with scripts/test.sh and
# scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
scripts/install-packages.sh scripts/packages.txt
scripts/build.sh station
echo "Set-up done in $((SECONDS - started)) s." >&2
