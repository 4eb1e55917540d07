#!/usr/bin/env bash
# Installs what is missing, builds everything, checks that the sources also compile with
# Debian's clang (the compiler of the fuzz build), and runs every test with CTest.
# GUI tests use the offscreen platform; OpenGL tests need the X server that xvfb-run starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DFENRIK_BUILD_TESTS=ON -DFENRIK_BUILD_BENCH=ON
"$root/scripts/clang-syntax.sh" "$build"
cd "$build"
xvfb-run -a ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
