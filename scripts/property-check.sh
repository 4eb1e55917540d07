#!/usr/bin/env bash
# Runs the library property tests for about SECONDS seconds (default 1800) with new seeds, from
# SEED on (default: from the clock), each round FENRIK_PROPERTY_SCALE (default ten) times the test
# command's cases, FENRIK_PROPERTY_JOBS properties at a time. A round that has begun runs to its
# end; the last line counts the libraries and records checked. A failing
# case is kept, shrunk, in build/property-failures/<property>.case: copy it into
# tests/app/properties/data/regressions/ to replay it with the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
seconds=${1:-1800}
seed=${2:-$(date +%s)}
test=$build/tests/app/properties/app_library_properties
editors=$build/tests/app/properties/app_editor_properties
[[ -x $test && -x $editors ]] ||
  { echo "build the tests first (bash scripts/test.sh, or the app_library_properties and app_editor_properties targets)" >&2; exit 2; }
# The run keeps copies of the test and of the program file, so that building on meanwhile
# changes nothing it checks.
snapshot=$build/property-check-$seed
mkdir -p "$snapshot"
cp "$test" "$snapshot/app_library_properties"
cp "$editors" "$snapshot/app_editor_properties"
cp "$build/src/app/f7" "$snapshot/f7"
# The stand-ins of the cellular shades' BSDF generator and KALDE, which the tests find beside f7.
cp "$build/src/app/lvxscat" "$build/src/app/kalde" "$snapshot/"
# The program's shared libraries too: the copies are found before the build's (its run path).
for library in "$build"/src/app/libfenrik_*.so "$build"/src/glzsys/libfenrik_*.so; do cp "$library" "$snapshot/"; done
test=$snapshot/app_library_properties
editors=$snapshot/app_editor_properties
export FENRIK_F7_PROGRAM=$snapshot/f7
export LD_LIBRARY_PATH=$snapshot${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
end=$(( $(date +%s) + seconds ))
rounds=0
mkdir -p "$build/property-failures"
while (( $(date +%s) < end )); do
  echo "seed $seed"
  # Each property in a process of its own, FENRIK_PROPERTY_JOBS (default 1) at a time.
  rm -f "$snapshot"/*.out
  # The library properties, and the records built in the editors through drawn command
  # sequences (offscreen), each in a process of its own, in the snapshot's folder (an editor's
  # Calc writes its results file into the current folder).
  if ! { "$test" --gtest_list_tests --gtest_filter='-*KeptCases*' | awk -v p="$test" '/^[^ ]/ {suite = $1} /^  / {print p, suite $1}'
         echo "$editors EditorProperties.RecordsBuiltInTheEditorsStoreTheDigitsOfTheSameRowsCalculatedByTheBatch"; } |
       FENRIK_PROPERTY_SEED=$seed FENRIK_PROPERTY_SCALE=${FENRIK_PROPERTY_SCALE:-10} \
       FENRIK_PROPERTY_FAILURES=$build/property-failures FENRIK_TEST_DATA=$root/tests/app/properties/data \
       QT_QPA_PLATFORM=offscreen xargs -P "${FENRIK_PROPERTY_JOBS:-1}" -L1 sh -c 'cd "$1" && "$2" --gtest_filter="$3" > "$1/$3.out" 2>&1' sh "$snapshot"; then
    cat "$snapshot"/*.out > "$snapshot/round.txt"
    grep -E '^\[  FAILED|^property' "$snapshot/round.txt" || true
    echo "seed $seed found a fault; the cases are in $build/property-failures" >&2
    exit 1
  fi
  cat "$snapshot"/*.out > "$snapshot/round.txt"
  grep -E '^property|^\[       OK' "$snapshot/round.txt" || true
  libraries=$(( ${libraries:-0} + $(awk '/^property .* libraries/ {n += $3} END {print n + 0}' "$snapshot/round.txt") ))
  records=$(( ${records:-0} + $(awk '/^property .* records/ {n += $5} END {print n + 0}' "$snapshot/round.txt") ))
  rounds=$((rounds + 1))
  seed=$((seed + 1))
done
echo "$rounds rounds without a fault: ${libraries:-0} libraries, ${records:-0} records checked"
