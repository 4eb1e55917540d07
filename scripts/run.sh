#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the arguments given.
# The build's progress and any compile error go to standard error, so the program's own
# output stays apart from it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" >&2
"$root/scripts/build.sh" -DFENRIK_BUILD_TESTS=OFF -DFENRIK_BUILD_BENCH=OFF >&2
exec "${FENRIK_BUILD_DIR:-$root/build}/src/app/f7" "$@"
