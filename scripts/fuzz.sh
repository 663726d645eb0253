#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz/, clang, address and undefined sanitizers) and runs
# each in turn (or only the TARGETs named) for SECONDS (default 600), starting from its seed corpus
# in fuzz/corpus/<target>/. One input running longer than KORVAN_FUZZ_HANG_SECONDS (default 10)
# counts as a hang; raise it on a machine that is busy with other work.
# Prints each target's executions per second and coverage; exits non-zero when a target finds a
# crash, a leak or a hang, with the reproducer kept in the temporary directory it names.
# A new reader's target goes into fuzz/CMakeLists.txt (KORVAN_FUZZ_TARGETS) and fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
hang=${KORVAN_FUZZ_HANG_SECONDS:-10}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ] || ! [[ "$hang" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: [KORVAN_FUZZ_HANG_SECONDS=N] $0 [SECONDS [TARGET...]]" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))

targets=$(sed -n '/^set(KORVAN_FUZZ_TARGETS/,/)/p' fuzz/CMakeLists.txt | grep -o '[a-z_]*_fuzz')
if [ $# -gt 0 ]; then
  for wanted in "$@"; do
    grep -qx "$wanted" <<<"$targets" || { echo "no fuzz target named $wanted" >&2; exit 2; }
  done
  targets="$*"
fi

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh needs clang with its libFuzzer runtime (Debian package clang)" >&2
  exit 2
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j2

work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-fuzz.XXXXXX")
echo "fuzzing each target for ${seconds} s; corpora, logs and reproducers in $work"

failed=()
for target in $targets; do
  mkdir -p "$work/$target/corpus"
  log="$work/$target/log.txt"
  status=0
  # New inputs go to the temporary corpus, so the kept seeds stay as they are. One input running
  # for more than $hang s counts as a hang.
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout="$hang" -print_final_stats=1 \
    -artifact_prefix="$work/$target/" "$work/$target/corpus" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  final=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$final")
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "$target: FOUND A FAULT (exit $status) after ${runs:-?} runs; see $log and $work/$target/"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$log" | head -n 5 || true
  else
    echo "$target: ${execs:-?} exec/s, cov: ${cov:-?}, ${runs:-?} runs, no finding"
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "targets with a finding: ${failed[*]} (reproducers kept in $work)"
  exit 1
fi
echo "no finding; the run's corpora are in $work"
