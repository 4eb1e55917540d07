#!/usr/bin/env bash
# Runs the library property tests for about SECONDS seconds (default 1800) with new seeds, from
# SEED on (default: from the clock), each round ten times the test command's cases. A failing
# case is kept, shrunk, in build/property-failures/<property>.case: copy it into
# tests/app/properties/data/regressions/ to replay it with the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
seconds=${1:-1800}
seed=${2:-$(date +%s)}
test=$build/tests/app/properties/app_library_properties
[[ -x $test ]] || { echo "build the tests first (bash scripts/test.sh, or the app_library_properties target)" >&2; exit 2; }
end=$(( $(date +%s) + seconds ))
rounds=0
mkdir -p "$build/property-failures"
while (( $(date +%s) < end )); do
  echo "seed $seed"
  if ! FENRIK_PROPERTY_SEED=$seed FENRIK_PROPERTY_SCALE=${FENRIK_PROPERTY_SCALE:-10} \
       FENRIK_PROPERTY_FAILURES=$build/property-failures \
       FENRIK_TEST_DATA=$root/tests/app/properties/data "$test" --gtest_filter='-*KeptCases*'; then
    echo "seed $seed found a fault; the cases are in $build/property-failures" >&2
    exit 1
  fi
  rounds=$((rounds + 1))
  seed=$((seed + 1))
done
echo "$rounds rounds without a fault"
