#!/bin/bash
# Sweeps a single cellular-shade cell (30 mm high, 10 mm inner wall) through its side wall from
# half the height to twice the height in 1 mm steps, generator and KALDE run for real, and checks
# that every stored row keeps the physics of a glazing system and that U and SHGC change by no
# more than 0.01 between neighbours. The test suite runs the first steps only; this runs them all
# (several minutes). Usage: scripts/cell-sweep.sh [build folder] [last side wall in mm, 60]
# [rays per direction, 1000] [generator seed, 5]: a second seed tells the model's steps from the draw.
set -euo pipefail
build="${1:-build}"
last="${2:-60}"
rays="${3:-1000}"
seed="${4:-5}"
cmake --build "$build" -j6 --target cellular_shade_system_tests f7 lvxscat kalde
FENRIK_CELL_SWEEP_LAST_MM="$last" FENRIK_CELL_SWEEP_RAYS="$rays" FENRIK_CELL_SWEEP_SEED="$seed" "$build/tests/shading/generation/cellular_shade_system_tests" \
  --gtest_filter='*ASideWallSweptFromHalfTheHeightChangesTheResultsSmoothly*'
