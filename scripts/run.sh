#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DFENRIK_BUILD_TESTS=OFF -DFENRIK_BUILD_BENCH=OFF >/dev/null
exec "${FENRIK_BUILD_DIR:-$root/build}/src/app/f7" "$@"
