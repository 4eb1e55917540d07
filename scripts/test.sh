#!/usr/bin/env bash
# Installs what is missing, builds everything, checks that the sources also compile with
# Debian's clang (the compiler of the fuzz build), runs every test with CTest, then builds the
# Debian package, checks it with lintian, installs it and calculates the example library with
# the installed program as a user who is not root (scripts/package.sh).
# GUI tests use the offscreen platform; OpenGL tests need the X server that xvfb-run starts.
# The server runs with -noreset: by default an X server resets whenever its last client
# disconnects, and a test connecting during that reset is refused ("could not connect to
# display"), which made single OpenGL tests fail at random.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DFENRIK_BUILD_TESTS=ON -DFENRIK_BUILD_BENCH=ON
"$root/scripts/clang-syntax.sh" "$build"
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
"$root/scripts/package.sh"
