#!/bin/bash
# Measures the cellular-shade generator's convergence on the standard cells the fewest rays per
# direction (kMinHoneycombRayCount) are chosen on: each cell at each ray count with six seeds
# against its converged value (the mean of two seeds at the reference ray count), generator and
# KALDE run for real, printed per cell as the largest SHGC and relative Tsol deviation per ray
# count. The cells run side by side, `jobs` at a time (each takes minutes).
# Usage: scripts/cell-convergence.sh [build folder] [ray counts, 2000,3000,4000; none below the floor]
# [reference rays, 8000] [jobs, 4] [cells, all: a comma list of their numbers from 1]
set -euo pipefail
build="${1:-build}"
counts="${2:-2000,3000,4000}"
reference="${3:-8000}"
jobs="${4:-4}"
cmake --build "$build" -j6 --target cellular_shade_system_tests f7 lvxscat kalde
program="$build/tests/shading/generation/cellular_shade_system_tests"
# The standard cells, numbered as the test lists them.
cells="${5:-1,2,3,4,5,6,7,8,9,10,11,12}"
out="$(mktemp -d)"
for cell in ${cells//,/ }; do
  while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 1; done
  FENRIK_CELL_CONVERGENCE="$counts" FENRIK_CELL_CONVERGED_RAYS="$reference" FENRIK_CELL_CONVERGENCE_CELLS="$cell" \
    "$program" --gtest_filter='*ConvergenceTable' > "$out/cell-$cell.txt" 2>&1 &
done
wait
for cell in ${cells//,/ }; do
  echo "== cell $cell"
  grep -v '^\[\|^Running main\|^Note:' "$out/cell-$cell.txt"
done
rm -rf "$out"
