#!/usr/bin/env bash
# Fuzzes every target under fuzz/ (or the ones named) for the given number of seconds each,
# with AddressSanitizer and UndefinedBehaviorSanitizer, a few targets at a time.
#   scripts/fuzz.sh [-p parallel] [-b build-folder] seconds [target ...]
# Each target starts from its seeds and regression inputs; what it finds goes to
# <build>/fuzz-artifacts/<target>/, its log to <build>/fuzz-logs/<target>.log. The summary
# lists executions per target and whether it reported a fault. Exit status 1 when one did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parallel=3
build="$root/build-fuzz"
while getopts "p:b:" opt; do
  case $opt in
    p) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-p parallel] [-b build-folder] seconds [target ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?seconds per target}
shift || true
cxx=$(command -v clang++ || command -v clang++-14 || true)
cc=$(command -v clang || command -v clang-14 || true)
[ -n "$cxx" ] && [ -n "$cc" ] || { echo "fuzzing needs clang (apt-get install clang libclang-rt-dev)" >&2; exit 2; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

compilers=()
# the compiler of an existing fuzz build folder stays (naming another one would reset its cache)
[ -f "$build/CMakeCache.txt" ] || compilers=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compilers[@]}" \
  -DFENRIK_FUZZ=ON -DFENRIK_BUILD_TESTS=OFF -DFENRIK_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" "${targets[@]/#/fuzz_}"

mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts" "$build/fuzz-corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_one() {
  local t=$1
  local work="$build/fuzz-corpus/$t" artifacts="$build/fuzz-artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  # -timeout: an input that takes longer than 30 s counts as a hang (the machine may be shared)
  local inputs=("$work")
  for d in "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t"; do [ -d "$d" ] && inputs+=("$d"); done
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "${inputs[@]}" >"$build/fuzz-logs/$t.log" 2>&1 || true
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf "%-20s %14s  %s\n" target executions result
for t in "${targets[@]}"; do
  log="$build/fuzz-logs/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  if [ -z "$runs" ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:|==ERROR|deadly signal|Test unit written' "$log"; then
    result="FAULT (see $log)"
    status=1
  else
    result="no report"
  fi
  printf "%-20s %14s  %s\n" "$t" "${runs:-?}" "$result"
done
exit $status
